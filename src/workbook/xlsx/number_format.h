#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace yov {

class ZipPackage;

// Whether a built-in number format id is a date or time format; the elapsed-time format 46
// ([h]:mm:ss) is none.
bool is_builtin_date_format(int id);

// Whether a custom format code shows a date or time: a y, m, d, h or s outside quoted text,
// brackets and escaped characters. Elapsed-time codes ([h], [mm], [s] ...) are durations,
// shown as numbers, and so are no date format.
bool is_date_format_code(std::string_view code);

// For each cell style of the workbook (the cellXfs list, in order), whether its number format
// is a date or time format.
class DateStyles {
  public:
    DateStyles() = default;
    explicit DateStyles(std::vector<bool> flags) : flags_(std::move(flags)) {}
    // A style index that is out of range stands for the default style (index 0).
    bool is_date(std::size_t style) const {
        if (style < flags_.size())
            return flags_[style];
        return !flags_.empty() && flags_[0];
    }

  private:
    std::vector<bool> flags_;
};

// Reads the styles part. Fails on malformed XML.
DateStyles read_date_styles(ZipPackage& package, const std::string& part);

}  // namespace yov
