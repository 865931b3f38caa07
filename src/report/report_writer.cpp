#include "report_writer.h"

#include "pallet_view_sheet.h"
#include "parallel_deflate.h"
#include "workbook_writer.h"

namespace yov {

namespace {

// Reports a step's units as the part [offset, offset + units) of a larger whole.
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

}  // namespace

void write_report_workbook(const report_rows& rows, const std::filesystem::path& path,
                           Progress& progress) {
    // Measuring and writing each count once per row.
    const std::uint64_t total = 2 * static_cast<std::uint64_t>(rows.size());
    const unsigned threads = ParallelDeflate::default_threads();
    PartProgress measuring(progress, 0, total);
    const PalletViewSheet pallet_view(rows, measuring, threads);
    PartProgress writing(progress, rows.size(), total);
    write_workbook({pallet_view.sheet()}, path, writing, threads);
}

}  // namespace yov
