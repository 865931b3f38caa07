#include "pallet_view_sheet.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "workbook/text_form.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

namespace {

constexpr std::array<const char*, 7> kHeaders = {
    "Pallet", "Artikelnr", "RMABox", "Status", "GetFromStock", "FindOtherParts", "ProblemInfo"};
constexpr std::size_t kMaxColumnWidth = 60;
constexpr std::size_t kRowsPerProgress = 4096;
// Fewer rows than this are measured on one thread.
constexpr std::size_t kRowsPerSlice = 65536;
// The longest text form of a number, a date-time or a boolean cell.
constexpr std::size_t kNumberTextBytes = 32;

std::uint32_t fill_rgb(ColorValue color) {
    switch (color) {
        case ColorValue::GREEN:
            return 0x90EE90;
        case ColorValue::YELLOW:
            return 0xFFFF00;
        case ColorValue::ORANGE:
            return 0xFFA500;
        case ColorValue::RED:
            return 0xFF6B6B;
        case ColorValue::WHITE:
            return 0xFFFFFF;
    }
    return 0xFFFFFF;
}

SheetCell text_cell(std::string_view text) {
    return {SheetCell::Kind::text, 0, text};
}

std::size_t pallet_width(const CellValue& pallet) {
    switch (pallet.kind()) {
        case CellValue::Kind::text:
            return char_count(pallet.as_text());
        case CellValue::Kind::datetime:
            return std::strlen("yyyy-mm-dd hh:mm:ss");
        case CellValue::Kind::empty:
            return 0;
        default:
            return text_form(pallet).size();
    }
}

// The PalletView rows as the sheet writer asks for them.
class PalletViewRows final : public SheetRows {
  public:
    explicit PalletViewRows(const ReportRows& rows) : rows_(rows) {}

    std::size_t size() const override { return rows_.size(); }

    void row(std::size_t i, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>& fill) const override {
        const part_entry& e = rows_.entry(i);
        fill = fill_rgb(e.ColorCode);
        cells[0] = sheet_cell(e.Pallet);
        cells[1] = text_cell(e.Artikelnr);
        cells[2] = text_cell(e.RMABox);
        cells[3] = text_cell(to_text(e.Status));
        cells[4] = text_cell(rows_.get_from_stock(i));
        cells[5] = text_cell(rows_.find_other_parts(i));
        cells[6] = text_cell(rows_.problem_info(i));
    }

  private:
    const ReportRows& rows_;
};

// The widths and text bytes of some rows.
struct Measures {
    std::array<std::size_t, kHeaders.size()> widths{};
    std::uint64_t bytes = 0;

    void widen(std::size_t col, std::size_t width) { widths[col] = std::max(widths[col], width); }
    void add(const Measures& other) {
        for (std::size_t col = 0; col < widths.size(); ++col) {
            widen(col, other.widths[col]);
        }
        bytes += other.bytes;
    }
};

// Measures rows [begin, end), calling tick with the rows measured so far every few thousand
// rows; gives up when tick gives false.
template <typename Tick>
Measures measure_rows(const ReportRows& rows, std::size_t begin, std::size_t end,
                      const Tick& tick) {
    Measures m;
    for (std::size_t i = begin; i < end; ++i) {
        if ((i - begin) % kRowsPerProgress == 0 && !tick(i - begin)) {
            break;
        }
        const part_entry& e = rows.entry(i);
        const std::string_view status = to_text(e.Status);
        const std::string& get_from_stock = rows.get_from_stock(i);
        const std::string& find_other_parts = rows.find_other_parts(i);
        const std::string_view problem_info = rows.problem_info(i);
        m.widen(0, pallet_width(e.Pallet));
        m.widen(1, char_count(e.Artikelnr));
        m.widen(2, char_count(e.RMABox));
        m.widen(3, status.size());
        m.widen(4, char_count(get_from_stock));
        m.widen(5, char_count(find_other_parts));
        m.widen(6, char_count(problem_info));
        m.bytes +=
            (e.Pallet.is_text() ? cell_xml_bytes_bound(e.Pallet.as_text()) : kNumberTextBytes) +
            cell_xml_bytes_bound(e.Artikelnr) + cell_xml_bytes_bound(e.RMABox) + status.size() +
            cell_xml_bytes_bound(get_from_stock) + cell_xml_bytes_bound(find_other_parts) +
            cell_xml_bytes_bound(problem_info);
    }
    return m;
}

// Measures the rows in slices side by side; this thread reports the progress of all, and a
// stop or a failure ends every slice.
Measures measure_in_slices(const ReportRows& rows, Progress& progress, std::size_t slices) {
    std::vector<Measures> parts(slices);
    std::vector<std::uint64_t> done(slices, 0);
    std::exception_ptr failure;
    bool stop = false;
    std::size_t running = slices;
    std::mutex mutex;
    std::condition_variable finished;
    const auto slice_begin = [&](std::size_t s) { return rows.size() * s / slices; };
    const auto run_slice = [&](std::size_t s) {
        try {
            parts[s] = measure_rows(rows, slice_begin(s), slice_begin(s + 1), [&](std::size_t n) {
                std::lock_guard lock(mutex);
                done[s] = n;
                return !stop;
            });
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure) {
                failure = std::current_exception();
            }
        }
        std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
    };
    std::vector<std::thread> workers;
    const auto join_all = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    };
    try {
        for (std::size_t s = 0; s < slices; ++s) {
            workers.emplace_back(run_slice, s);
        }
        std::unique_lock lock(mutex);
        while (running > 0 && !failure) {
            finished.wait_for(lock, std::chrono::milliseconds(50));
            std::uint64_t total = 0;
            for (const std::uint64_t n : done) {
                total += n;
            }
            lock.unlock();
            report_progress(progress, total, rows.size());
            lock.lock();
        }
    } catch (...) {
        join_all();
        throw;
    }
    join_all();
    if (failure) {
        std::rethrow_exception(failure);
    }
    Measures whole;
    for (const Measures& part : parts) {
        whole.add(part);
    }
    return whole;
}

// Each column as wide as its longest text, within bounds that keep the sheet readable, and
// the bytes of all texts. The widths head the sheet, so they are measured before it is
// written.
void measure(const ReportRows& rows, WorkbookSheet& layout, Progress& progress, unsigned threads) {
    const std::size_t slices = std::clamp<std::size_t>(rows.size() / kRowsPerSlice, 1, threads);
    Measures whole = slices == 1 ? measure_rows(rows, 0, rows.size(),
                                                [&](std::size_t n) {
                                                    report_progress(progress, n, rows.size());
                                                    return true;
                                                })
                                 : measure_in_slices(rows, progress, slices);
    report_progress(progress, rows.size(), rows.size());
    for (std::size_t col = 0; col < kHeaders.size(); ++col) {
        whole.widen(col, std::strlen(kHeaders[col]));
    }
    layout.widths.clear();
    for (const std::size_t width : whole.widths) {
        layout.widths.push_back(static_cast<double>(std::min(width + 2, kMaxColumnWidth)));
    }
    layout.text_xml_bytes_bound = whole.bytes;
}

}  // namespace

PalletViewSheet::PalletViewSheet(const ReportRows& rows, Progress& progress, unsigned threads)
    : cells_(std::make_unique<PalletViewRows>(rows)) {
    sheet_.name = "PalletView";
    sheet_.headers.assign(kHeaders.begin(), kHeaders.end());
    sheet_.rows = cells_.get();
    measure(rows, sheet_, progress, threads);
}

PalletViewSheet::~PalletViewSheet() = default;

}  // namespace yov
