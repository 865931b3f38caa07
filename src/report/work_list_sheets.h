#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "analysis/part_entries.h"
#include "analysis/work_lists.h"
#include "workbook/progress.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

// What the report's work-list sheets hold, whatever writer stores them: "Moves", one line per
// box carried from its pallet to the pallet where its set is gathered, and "From stock", one
// line per box fetched from the stock pile. Each exists only when it has a line; both are
// unfilled, with their header rows bold, frozen and under an autofilter, like PalletView's.
inline constexpr std::string_view kMovesSheetName = "Moves";
inline constexpr std::array<std::string_view, 4> kMovesHeaders = {"From pallet", "Artikelnr",
                                                                  "RMABox", "To pallet"};
inline constexpr std::string_view kFromStockSheetName = "From stock";
inline constexpr std::array<std::string_view, 4> kFromStockHeaders = {"Location", "Artikelnr",
                                                                      "RMABox", "To pallet"};

enum class WorkList { moves, from_stock };

// The lines in the order their sheet shows them, stable. Moves: by the from pallet, then the
// to pallet (both in report order, a missing target last), the article text, the box's sort
// number. From stock: by the location text (an empty or blank location last), then the article
// text, the box's sort number. Throws Error for a line that names no entry or pallet of entries,
// Stopped when progress asks for a stop.
std::vector<WorkLists::Line> sorted_lines(const PartEntries& entries,
                                          const std::vector<WorkLists::Line>& lines, WorkList list,
                                          const Progress& progress = no_progress());

// The cells of a line: the pallets with their kinds as PalletView writes them, the empty pallet
// as the text "(no pallet)" and a missing target as an empty cell; the location, article and box
// as texts, a blank location as an empty cell. The texts are the entries'.
std::array<SheetCell, 4> work_line_cells(const PartEntries& entries, const WorkLists::Line& line,
                                         WorkList list);

// One work-list sheet of lines: sorted, measured for its column widths and text bytes, its rows
// given to the sheet writer. Refers to entries and lines, which must outlive it. Throws Error
// for a line that names no entry or pallet of entries, Stopped when progress asks for a stop.
class WorkListSheet {
  public:
    WorkListSheet(const PartEntries& entries, const std::vector<WorkLists::Line>& lines,
                  WorkList list, const Progress& progress = no_progress());
    ~WorkListSheet();
    // Its rows refer to its own order of the lines.
    WorkListSheet(const WorkListSheet&) = delete;
    WorkListSheet& operator=(const WorkListSheet&) = delete;

    enum class Unsorted { lines };
    // Only takes the room for the sorted lines and their sort keys, on the calling thread;
    // build sorts and measures lines, which must outlive it, on any thread.
    WorkListSheet(const PartEntries& entries, const std::vector<WorkLists::Line>& lines,
                  WorkList list, Unsorted);
    // Throws as the first constructor does.
    void build(const Progress& progress);

    const WorkbookSheet& sheet() const { return sheet_; }

  private:
    struct Key;
    friend std::vector<WorkLists::Line> sorted_lines(const PartEntries&,
                                                     const std::vector<WorkLists::Line>&, WorkList,
                                                     const Progress&);

    const PartEntries& entries_;
    const std::vector<WorkLists::Line>& unsorted_;
    WorkList list_;
    std::vector<Key> keys_;
    // Places in unsorted_ in the sheet's order.
    std::vector<std::uint32_t> order_;
    std::unique_ptr<SheetRows> cells_;
    WorkbookSheet sheet_;
};

// The sheets of both work lists, each when its list has a line, built on a thread of their own
// from construction on, beside whatever the caller does meanwhile; a stop that progress asks
// for ends that thread too. Their large buffers are taken on the constructing thread: the
// building thread ends early, and what it freed in a malloc arena of its own would stay there,
// beside the report's peak, since later threads are seldom given that arena. Refers to
// entries, lists and progress, which must outlive it.
class WorkListSheets {
  public:
    WorkListSheets(const PartEntries& entries, const WorkLists& lists,
                   const Progress& progress = no_progress());
    // Waits for the thread.
    ~WorkListSheets();
    WorkListSheets(const WorkListSheets&) = delete;
    WorkListSheets& operator=(const WorkListSheets&) = delete;

    // The lines of both lists.
    std::uint64_t lines() const { return lines_; }
    // Moves' sheet, then From stock's, those that exist, once built; throws what building them
    // threw.
    const std::vector<WorkbookSheet>& sheets();

  private:
    void build();

    const PartEntries& entries_;
    const WorkLists& lists_;
    const Progress& progress_;
    std::uint64_t lines_;
    std::optional<WorkListSheet> moves_;
    std::optional<WorkListSheet> from_stock_;
    std::vector<WorkbookSheet> sheets_;
    std::exception_ptr failure_;
    bool built_ = false;
    std::thread building_;
};

}  // namespace yov
