#pragma once

#include <cstdint>

#include "workbook/progress.h"

namespace yov {

// Reports a step's units as the part [offset, offset + units) of a larger whole of total units,
// so that the steps of one stage fill one progress bar from 0 to the end.
class PartProgress final : public Progress {
  public:
    PartProgress(Progress& whole, std::uint64_t offset, std::uint64_t total)
        : whole_(whole), offset_(offset), total_(total) {}
    void advance(std::uint64_t done, std::uint64_t) override {
        whole_.advance(offset_ + done, total_);
    }
    bool stop_requested() const override { return whole_.stop_requested(); }

  private:
    Progress& whole_;
    std::uint64_t offset_;
    std::uint64_t total_;
};

}  // namespace yov
