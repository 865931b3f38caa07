#pragma once

#include <cstdint>
#include <string_view>

namespace yov {

class CellValue;

enum class CellKind : std::uint8_t { empty, number, text, datetime, boolean };

// A cell's content read in place: what a table or a CellValue holds, the text left where it is
// stored. Valid while its table or value lives and is unchanged.
class CellView {
  public:
    using Kind = CellKind;

    constexpr CellView() = default;
    static constexpr CellView number(double value) { return {Kind::number, value, {}}; }
    static constexpr CellView text(std::string_view text) { return {Kind::text, 0, text}; }
    static constexpr CellView datetime(double serial) { return {Kind::datetime, serial, {}}; }
    static constexpr CellView boolean(bool value) { return {Kind::boolean, value ? 1.0 : 0.0, {}}; }

    Kind kind() const { return kind_; }
    bool is_empty() const { return kind_ == Kind::empty; }
    bool is_text() const { return kind_ == Kind::text; }

    // Each accessor requires the matching kind.
    double as_number() const { return number_; }
    std::string_view as_text() const { return text_; }
    double as_datetime_serial() const { return number_; }
    bool as_boolean() const { return number_ != 0; }

    // The content as a value of its own, for where it must outlive the table.
    CellValue value() const;

    // As CellValue's equality: same kind and value, numbers by numeric value, texts exactly,
    // all empty cells equal.
    friend bool operator==(CellView a, CellView b) {
        if (a.kind_ != b.kind_)
            return false;
        return a.kind_ == Kind::text ? a.text_ == b.text_ : a.number_ == b.number_;
    }

  private:
    constexpr CellView(Kind kind, double number, std::string_view text)
        : text_(text), number_(number), kind_(kind) {}

    std::string_view text_;
    double number_ = 0;
    Kind kind_ = Kind::empty;
};

}  // namespace yov
