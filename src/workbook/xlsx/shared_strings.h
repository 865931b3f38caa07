#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/progress.h"

namespace yov {

class ZipPackage;

// The shared-string table of a workbook, held in one buffer.
class SharedStrings {
  public:
    std::size_t size() const { return ends_.size(); }
    std::string_view at(std::size_t index) const {
        const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(pool_).substr(begin, ends_[index] - begin);
    }
    std::uint64_t bytes() const { return pool_.size(); }

    void add(std::string_view text) {
        pool_.append(text);
        ends_.push_back(pool_.size());
    }

  private:
    std::string pool_;
    std::vector<std::uint64_t> ends_;
};

// Reads a shared-strings part: one entry per <si>, rich-text runs joined, phonetic runs left
// out, escapes decoded. Fails on malformed XML or when the table exceeds the package's limits;
// throws Stopped when progress asks for a stop.
SharedStrings read_shared_strings(ZipPackage& package, const std::string& part,
                                  const Progress& progress);

}  // namespace yov
