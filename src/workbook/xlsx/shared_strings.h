#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/progress.h"

namespace yov {

class ZipPackage;

// The shared-string table of a workbook, held in one buffer that the tables read from it share,
// so that their cells refer to the texts instead of copying them.
class SharedStrings {
  public:
    SharedStrings() = default;
    SharedStrings(SharedStrings&&) = default;
    SharedStrings& operator=(SharedStrings&&) = default;

    std::size_t size() const { return ends_.size(); }
    std::string_view at(std::size_t index) const {
        return std::string_view(*pool_).substr(offset(index), ends_[index] - offset(index));
    }
    // Where the text of index begins in pool().
    std::uint64_t offset(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }
    std::uint64_t bytes() const { return pool_->size(); }
    // The buffer of all texts; a table holds it to keep its cells' texts.
    std::shared_ptr<const std::string> pool() const { return pool_; }

    void add(std::string_view text) {
        pool_->append(text);
        ends_.push_back(pool_->size());
    }

  private:
    std::shared_ptr<std::string> pool_ = std::make_shared<std::string>();
    std::vector<std::uint64_t> ends_;
};

// Reads a shared-strings part: one entry per <si>, rich-text runs joined, phonetic runs left
// out, escapes decoded. Fails on malformed XML or when the table exceeds the package's limits;
// throws Stopped when progress asks for a stop.
SharedStrings read_shared_strings(ZipPackage& package, const std::string& part,
                                  const Progress& progress);

}  // namespace yov
