// yov-bench-stages: runs the stages of one analysis run in order, as the run driver calls them,
// and prints the wall time and memory of each. The kernel's peak count is restarted at every
// stage, so a peak taken from outside (/usr/bin/time) is that of the last stage only; the
// "total" line gives the peak of the whole run. The counts after the figures include the work
// lists' lines beside the boxes a plan that gathers every split set on its first box's pallet
// would carry.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/part_entries.h"
#include "analysis/rma_box.h"
#include "analysis/set_matching.h"
#include "app/platform.h"
#include "process_memory.h"
#include "report/pallet_report.h"
#include "workbook/column_detection.h"
#include "workbook/error.h"
#include "workbook/stock_index.h"
#include "workbook/table.h"
#include "workbook/xlsx_reader.h"

namespace {

// StageClock wraps a stage in a timer and a memory probe and prints a table row when the stage
// ends, while main hands the result of one stage to the next. The main table and its column map
// come first, then the stock data if a stock file was named; the analysis joins them into entries
// and skipped rows, from which the report is made. Counts of rows, entries and report bytes follow
// the table on standard output. The exit code is 2 for a bad command line, 1 for a failed run and
// 0 otherwise.
constexpr const char* kUsage =
    "usage: yov-bench-stages MAIN.xlsx [--stock STOCK.xlsx] [--out DIR] [--keep]\n"
    "  --out DIR   where the report is written (default /tmp); it is removed unless --keep\n";

class StageClock {
  public:
    // Prints the column heads, whose widths match the row format in run(), so the clock has to be
    // made before the first stage runs.
    StageClock() {
        std::printf("%-14s %9s %9s %9s %9s\n", "stage", "seconds", "peak_MB", "added_MB",
                    "kept_MB");
    }

    // Runs one stage and hands back its result. The measuring sits in a destructor, so a stage
    // that throws still gets its row and counts towards the totals.
    template <typename Work>
    auto run(const char* name, Work&& work) {
        // Restarted before the first reading, so the peak belongs to this stage. It still includes
        // what earlier stages left in memory, which is why the row also shows the difference.
        yov::bench::reset_peak_resident();
        const double before = yov::bench::resident_mb();
        const auto start = std::chrono::steady_clock::now();
        struct Finish {
            StageClock& clock;
            const char* name;
            double before;
            std::chrono::steady_clock::time_point start;
            // Runs once work() has returned, so the result is still held and counts as kept. With
            // 100 MB before, a peak of 180 and 130 afterwards, the row shows 180, 80 and 130.
            ~Finish() {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const double peak = yov::bench::peak_resident_mb();
                clock.total_ += seconds;
                // As every stage restarts the peak, the peak of the run is the largest of the
                // stage peaks.
                clock.peak_ = std::max(clock.peak_, peak);
                std::printf("%-14s %9.3f %9.1f %9.1f %9.1f\n", name, seconds, peak, peak - before,
                            yov::bench::resident_mb());
                // Lets the finished rows be seen even if a later stage is killed.
                std::fflush(stdout);
            }
        } finish{*this, name, before, start};
        return work();
    }

    double total() const { return total_; }
    double peak() const { return peak_; }

  private:
    double total_ = 0;
    double peak_ = 0;
};

void print_count(const char* name, std::size_t value) {
    std::printf("count %s %zu\n", name, value);
}

// The boxes carried when every set across pallets is gathered on the pallet of its first box:
// set matching gives such a set's entries together, from box 1/N to N/N.
std::size_t first_pallet_moves(const yov::PartEntries& entries) {
    std::size_t carried = 0;
    std::size_t set_start = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const yov::part_entry entry = entries[i];
        if (entry.Status != yov::StatusValue::COMPLETE_SET_SPLIT_PALLETS)
            continue;
        if (yov::extract_rma_number(entry.RMABox) == 1)
            set_start = i;
        else if (entry.Pallet != entries[set_start].Pallet)
            ++carried;
    }
    return carried;
}

}  // namespace

int main(int argc, char** argv) {
    // As the programs do, so that each stage's memory is what they would hold.
    yov::return_large_blocks_when_freed();
    std::string main_path;
    std::string stock_path;
    std::string out_dir = "/tmp";
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--keep") {
            keep = true;
        } else if ((arg == "--stock" || arg == "--out") && i + 1 < argc) {
            (arg == "--stock" ? stock_path : out_dir) = argv[++i];
        } else if (!arg.starts_with("--") && main_path.empty()) {
            main_path = arg;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (main_path.empty()) {
        std::cerr << kUsage;
        return 2;
    }

    // The stages' own diagnostic lines are kept apart from the figures.
    std::ostringstream diagnostics;
    try {
        StageClock clock;
        yov::Table main_table =
            clock.run("read_main", [&] { return yov::read_excel_file(main_path); });
        const yov::ColumnMap column_map = clock.run(
            "detect_main", [&] { return yov::detect_columns(main_table, "main", diagnostics); });
        yov::Table stock_table;
        yov::StockData stock_data;
        if (!stock_path.empty()) {
            stock_table = clock.run("read_stock", [&] { return yov::read_excel_file(stock_path); });
            const yov::ColumnMap stock_map = clock.run("detect_stock", [&] {
                return yov::detect_columns(stock_table, "stock", diagnostics);
            });
            stock_data = clock.run("load_stock", [&] {
                return yov::load_stock_data(stock_table, stock_map, diagnostics);
            });
        }
        std::vector<yov::SkippedRow> skipped_rows;
        yov::WorkLists work_lists;
        const yov::PartEntries entries = clock.run("analyze", [&] {
            return yov::analyze_parts(main_table, stock_data, column_map, yov::no_progress(),
                                      skipped_rows, work_lists);
        });
        std::ostringstream trace;
        const std::optional<std::string> report = clock.run("report", [&] {
            return yov::create_pallet_report(entries, skipped_rows, work_lists, out_dir,
                                             diagnostics, trace, yov::no_progress());
        });
        std::printf("%-14s %9.3f %9.1f\n", "total", clock.total(), clock.peak());

        std::size_t report_rows = 0;
        std::size_t yellow_boxes = 0;
        for (const yov::part_entry& entry : entries) {
            if (entry.Status != yov::StatusValue::NEEDED_FROM_STOCK)
                ++report_rows;
            if (entry.Status == yov::StatusValue::COMPLETE_SET_SPLIT_PALLETS)
                ++yellow_boxes;
        }
        print_count("main_rows", main_table.row_count());
        print_count("stock_rows", stock_table.row_count());
        print_count("entries", entries.size());
        print_count("report_rows", report_rows);
        print_count("skipped_rows", skipped_rows.size());
        print_count("yellow_boxes", yellow_boxes);
        print_count("moves", work_lists.moves.size());
        print_count("split_set_moves",
                    static_cast<std::size_t>(std::count_if(
                        work_lists.moves.begin(), work_lists.moves.end(), [&](const auto& line) {
                            return entries.ids(line.entry).status ==
                                   yov::StatusValue::COMPLETE_SET_SPLIT_PALLETS;
                        })));
        print_count("from_stock", work_lists.from_stock.size());
        print_count("first_pallet_moves", first_pallet_moves(entries));
        if (!report) {
            std::cerr << diagnostics.str() << trace.str();
            std::cerr << "yov-bench-stages: no report was written\n";
            return 1;
        }
        std::printf("count report_bytes %ju\n",
                    static_cast<std::uintmax_t>(std::filesystem::file_size(*report)));
        if (!keep)
            std::filesystem::remove(*report);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << diagnostics.str();
        std::cerr << "yov-bench-stages: " << e.what() << "\n";
        return 1;
    }
}
