/*
 * Puts the lines of the two work lists in order and describes each list as a sheet for the
 * workbook writer. Sorting replaces pallets or locations by ranks, so that the lines are compared
 * by numbers, and yields an order of places while the lines themselves stay put. A build sorts
 * first, then walks that order to measure widths, bytes and looks; the rows' cells are made only
 * when the writer asks. WorkListSheets runs the builds on a thread of its own where it can, and
 * sheets() waits for it, passes on its failure or does the work itself.
 */
#include "work_list_sheets.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

#include "analysis/rma_box.h"
#include "pallet_order.h"
#include "workbook/error.h"
#include "workbook/text_form.h"

namespace yov {

namespace {

using Line = WorkLists::Line;

constexpr std::string_view kNoPallet = "(no pallet)";
constexpr std::size_t kMaxColumnWidth = 60;
constexpr std::size_t kColumnMargin = 2;
constexpr std::string_view kDateTimeShown = "yyyy-mm-dd hh:mm:ss";
// The longest text form of a number, a date-time or a boolean cell.
constexpr std::uint64_t kNumberTextBytes = 32;
// Lines measured between two looks for a stop: a millisecond or so.
constexpr std::size_t kLinesPerStopCheck = 16384;
// Past every pallet's rank: a line without a target.
constexpr std::uint32_t kLastRank = 0xffffffffu;

SheetCell text_cell(std::string_view text) {
    return {SheetCell::Kind::text, 0, text};
}

// An empty pallet gets a visible text instead of an empty cell, which in the target column would
// look like a line without a target.
SheetCell pallet_cell(const CellValue& pallet) {
    return is_empty_pallet(pallet) ? text_cell(kNoPallet) : sheet_cell(pallet);
}

bool is_blank(std::string_view text) {
    return trim(text).empty();
}

std::string_view location_of(const PartEntries& entries, std::uint32_t entry) {
    return entries[entry].Location.value_or(std::string_view());
}

// Has to run before the ranking, which uses the pallet ids as indexes into vectors. A missing
// target is allowed; an unknown entry or pallet throws.
void check_lines(const PartEntries& entries, const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (line.entry >= entries.size() ||
            (line.target != WorkLists::kNoTarget && line.target >= entries.pallet_count())) {
            throw Error("a work list line names no entry or pallet of the analysis");
        }
    }
}

// Ranks in report order of the pallets the lines name, equal pallets sharing one; the other
// pallets' ranks are left at kLastRank.
std::vector<std::uint32_t> pallet_ranks(const PartEntries& entries,
                                        const std::vector<Line>& lines) {
    std::vector<std::uint32_t> ranks(entries.pallet_count(), kLastRank);
    std::vector<std::uint32_t> named;
    // Lists a pallet the first time it is named. The 0 only marks it as listed until the real rank
    // is set below.
    const auto name = [&](std::uint32_t pallet) {
        if (ranks[pallet] == kLastRank) {
            ranks[pallet] = 0;
            named.push_back(pallet);
        }
    };
    for (const Line& line : lines) {
        name(entries.ids(line.entry).pallet);
        if (line.target != WorkLists::kNoTarget) {
            name(line.target);
        }
    }
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        return compare_pallets(entries.pallet(a), entries.pallet(b)) < 0;
    };
    // Only the named pallets are sorted, which spares comparing those that no line shows.
    std::sort(named.begin(), named.end(), before);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < named.size(); ++k) {
        // The rank grows only where the order does: sorted pallets A, A, B with three different
        // ids get 0, 0, 1, so that lines of equal pallets are then ordered by their other keys.
        if (k > 0 && before(named[k - 1], named[k])) {
            ++rank;
        }
        ranks[named[k]] = rank;
    }
    return ranks;
}

// Ranks of the lines' locations in text order, blank ones last, equal texts sharing one; by
// line. Each distinct location is looked at once.
std::vector<std::uint32_t> location_ranks(const PartEntries& entries,
                                          const std::vector<Line>& lines) {
    // The lines by their location id, and one line of each id with its text.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_id(lines.size());
    for (std::uint32_t k = 0; k < lines.size(); ++k) {
        by_id[k] = {entries.ids(lines[k].entry).location, k};
    }
    // Brings the lines of one location id together as one run, so that a location's text is read
    // once per run.
    std::sort(by_id.begin(), by_id.end());
    struct Location {
        bool blank;
        std::string_view text;
        std::size_t first;  // its first place in by_id
    };
    std::vector<Location> distinct;
    for (std::size_t i = 0; i < by_id.size(); ++i) {
        if (i == 0 || by_id[i].first != by_id[i - 1].first) {
            const std::string_view text = location_of(entries, lines[by_id[i].second].entry);
            // Blank locations may differ in their spaces; giving them all the empty text makes
            // their keys equal, so they share one rank.
            distinct.push_back({is_blank(text), is_blank(text) ? std::string_view() : text, i});
        }
    }
    std::vector<std::uint32_t> order(distinct.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto key = [&](std::uint32_t d) {
        // False sorts before true, which puts the blank locations after all others.
        return std::pair(distinct[d].blank, distinct[d].text);
    };
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    std::vector<std::uint32_t> ranks(lines.size());
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // Different ids can carry the same text, and those keep the same rank.
        if (k > 0 && key(order[k - 1]) < key(order[k])) {
            ++rank;
        }
        // The run ends where the next id's run begins, in id order and not in text order. With the
        // runs "B" at 0 to 2 and "A" at 2 to 5, order is 1, 0: lines of the second run get rank 0
        // and those of the first get rank 1.
        const std::size_t end =
            order[k] + 1 < distinct.size() ? distinct[order[k] + 1].first : by_id.size();
        for (std::size_t i = distinct[order[k]].first; i < end; ++i) {
            ranks[by_id[i].second] = rank;
        }
    }
    return ranks;
}

std::size_t shown_width(const SheetCell& cell) {
    switch (cell.kind) {
        case SheetCell::Kind::empty:
            return 0;
        case SheetCell::Kind::text:
            return char_count(cell.text);
        case SheetCell::Kind::date_time:
            return kDateTimeShown.size();
        case SheetCell::Kind::boolean:
            // The lengths of TRUE and FALSE.
            return cell.number != 0 ? 4 : 5;
        case SheetCell::Kind::number:
            break;
    }
    return format_number(cell.number).size();
}

// The shown width, the sheet bytes and the look of a cell.
struct CellMeasure {
    std::size_t width;
    std::uint64_t bytes;
    bool date_time;
};

// Cells other than texts, empty ones included, count with the fixed bound, so the sum may be too
// high for them but needs no number formatting.
CellMeasure measure_cell(const SheetCell& cell) {
    return {shown_width(cell),
            cell.kind == SheetCell::Kind::text ? cell_xml_bytes_bound(cell.text) : kNumberTextBytes,
            cell.kind == SheetCell::Kind::date_time};
}

// The measures of the cells that one kind of id shows, each made once, when first needed: the
// lines show the same pallets again and again, and a number's text takes a while to make.
class MeasuresById {
  public:
    explicit MeasuresById(std::size_t count) : measures_(count), known_(count, false) {}

    // Calls cell_of only the first time an id comes up, so it has to give the same cell for an id
    // each time. The returned reference stays good as long as this object, since the vector is
    // sized once and never grows. The id must be below the count given at construction.
    template <typename CellOf>
    const CellMeasure& at(std::uint32_t id, const CellOf& cell_of) {
        if (!known_[id]) {
            measures_[id] = measure_cell(cell_of(id));
            known_[id] = true;
        }
        return measures_[id];
    }

  private:
    std::vector<CellMeasure> measures_;
    std::vector<bool> known_;
};

// A location of nothing but blanks is shown as an empty cell, in line with its rank among the
// blank ones.
SheetCell location_cell(const PartEntries& entries, const Line& line) {
    const std::string_view location = location_of(entries, line.entry);
    return is_blank(location) ? SheetCell{} : text_cell(location);
}

// The lines' rows in the order given, as the sheet writer asks for them: unfilled.
class LineRows final : public SheetRows {
  public:
    LineRows(const PartEntries& entries, const std::vector<Line>& lines,
             const std::vector<std::uint32_t>& order, WorkList list)
        : entries_(entries), lines_(lines), order_(order), list_(list) {}

    std::size_t size() const override { return order_.size(); }

    // The place i is a row of the sheet; order_ leads from it to the line. Writes four cells
    // without resizing, so cells must hold at least that many.
    void row(std::size_t i, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>&) const override {
        const std::array<SheetCell, 4> line = work_line_cells(entries_, lines_[order_[i]], list_);
        std::copy(line.begin(), line.end(), cells.begin());
    }

  private:
    const PartEntries& entries_;
    const std::vector<Line>& lines_;
    const std::vector<std::uint32_t>& order_;
    WorkList list_;
};

}  // namespace

// What a line is sorted by, compared field by field from the top. For the moves, first and second
// are the ranks of the pallet the box lies on and of its target; for the stock boxes first is the
// location's rank and second stays 0. Then come the article id and the number taken from the box
// text. The position, being different for each line, settles ties in the order of the list, so
// that a plain sort gives the same result as a stable one.
struct WorkListSheet::Key {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t article;
    std::int64_t sort_number;
    std::uint32_t position;

    friend bool operator<(const Key& a, const Key& b) {
        return std::tie(a.first, a.second, a.article, a.sort_number, a.position) <
               std::tie(b.first, b.second, b.article, b.sort_number, b.position);
    }

    // Fills order, as long as lines, with the lines' places in their sheet's order, keys being
    // room for as many keys; throws as sorted_lines does.
    static void sort(const PartEntries& entries, const std::vector<Line>& lines, WorkList list,
                     const Progress& progress, std::vector<Key>& keys,
                     std::vector<std::uint32_t>& order);
};

// Works in three steps: rank, build one key per line, sort the keys. A stop is looked for between
// the steps, but not within the sort itself.
void WorkListSheet::Key::sort(const PartEntries& entries, const std::vector<Line>& lines,
                              WorkList list, const Progress& progress, std::vector<Key>& keys,
                              std::vector<std::uint32_t>& order) {
    check_lines(entries, lines);
    // By pallet id for the moves, by line for the stock boxes.
    const std::vector<std::uint32_t> ranks =
        list == WorkList::moves ? pallet_ranks(entries, lines) : location_ranks(entries, lines);
    check_stop(progress);
    // Keeps the room the caller reserved, so that the keys are added without a new allocation.
    keys.clear();
    for (std::uint32_t k = 0; k < lines.size(); ++k) {
        const PartEntries::Ids& ids = entries.ids(lines[k].entry);
        Key key{0, 0, ids.article, extract_rma_number(entries.box(ids.box)), k};
        if (list == WorkList::moves) {
            key.first = ranks[ids.pallet];
            // kLastRank is above every real rank, so among the lines of one pallet those without a
            // target come last.
            key.second =
                lines[k].target == WorkLists::kNoTarget ? kLastRank : ranks[lines[k].target];
        } else {
            // Location ranks are held by line, unlike the pallet ranks, which are held by pallet
            // id.
            key.first = ranks[k];
        }
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    check_stop(progress);
    // Writes by index, so order must already have as many places as there are lines.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        order[k] = keys[k].position;
    }
}

// Gives the lines in the same order as the sheet has them, since both go through Key::sort. The
// lines passed in are left as they are, and the result holds copies.
std::vector<Line> sorted_lines(const PartEntries& entries, const std::vector<Line>& lines,
                               WorkList list, const Progress& progress) {
    std::vector<WorkListSheet::Key> keys;
    keys.reserve(lines.size());
    std::vector<std::uint32_t> order(lines.size());
    WorkListSheet::Key::sort(entries, lines, list, progress, keys, order);
    std::vector<Line> sorted;
    sorted.reserve(order.size());
    for (const std::uint32_t k : order) {
        sorted.push_back(lines[k]);
    }
    return sorted;
}

// Makes the cells of one line: the pallet or location, the article, the box and the target.
// Without a target the last cell stays as it was made by default. The rows written come from here,
// so a change to what a cell shows has to be made in build's measuring as well.
std::array<SheetCell, 4> work_line_cells(const PartEntries& entries, const Line& line,
                                         WorkList list) {
    const PartEntries::Ids& ids = entries.ids(line.entry);
    std::array<SheetCell, 4> cells;
    cells[0] = list == WorkList::moves ? pallet_cell(entries.pallet(ids.pallet))
                                       : location_cell(entries, line);
    cells[1] = text_cell(entries.article(ids.article));
    cells[2] = text_cell(entries.box(ids.box));
    if (line.target != WorkLists::kNoTarget) {
        cells[3] = pallet_cell(entries.pallet(line.target));
    }
    return cells;
}

// Sets up the members through the other constructor and builds at once, on the calling thread;
// what build throws comes out of here.
WorkListSheet::WorkListSheet(const PartEntries& entries, const std::vector<Line>& lines,
                             WorkList list, const Progress& progress)
    : WorkListSheet(entries, lines, list, Unsorted::lines) {
    build(progress);
}

// Only makes room and leaves the sheet to a later call of build. The row source refers to order_,
// which is still unsorted here and is filled in place later, so the object must not be moved once
// made.
WorkListSheet::WorkListSheet(const PartEntries& entries, const std::vector<Line>& lines,
                             WorkList list, Unsorted)
    : entries_(entries),
      unsorted_(lines),
      list_(list),
      order_(lines.size()),
      cells_(std::make_unique<LineRows>(entries, lines, order_, list)) {
    // Reserved here so that a build on another thread does not have to allocate the keys.
    keys_.reserve(lines.size());
}

// Fills sheet_, to be run once per object: the widths and the bytes are added to what is there, so
// a second run would double them. The sorting comes first because the measuring goes through the
// lines by order_.
void WorkListSheet::build(const Progress& progress) {
    const PartEntries& entries = entries_;
    const WorkList list = list_;
    Key::sort(entries, unsorted_, list, progress, keys_, order_);
    // Given back to the constructing thread's arena, where its next allocations find it.
    std::vector<Key>().swap(keys_);
    const auto& headers = list == WorkList::moves ? kMovesHeaders : kFromStockHeaders;
    sheet_.name = list == WorkList::moves ? kMovesSheetName : kFromStockSheetName;
    sheet_.headers.assign(headers.begin(), headers.end());
    sheet_.rows = cells_.get();
    std::array<std::size_t, 4> widths{};
    for (std::size_t col = 0; col < widths.size(); ++col) {
        widths[col] = headers[col].size();
    }
    // The sheet is unfilled: its cells are plain or date-times (pallets read as dates).
    std::vector<CellLook> looks;
    // Takes one cell into the totals of the sheet: the widest cell of its column, the sum of the
    // bytes, and its look.
    const auto add = [&](std::size_t col, const CellMeasure& measure) {
        widths[col] = std::max(widths[col], measure.width);
        sheet_.text_xml_bytes_bound += measure.bytes;
        note_look(looks, {std::nullopt, measure.date_time});
    };
    // One store serves both the first and the last column of the moves, since both show pallets by
    // the same ids.
    MeasuresById pallets(entries.pallet_count());
    const auto pallet = [&](std::uint32_t id) { return pallet_cell(entries.pallet(id)); };
    for (std::size_t k = 0; k < order_.size(); ++k) {
        if (k % kLinesPerStopCheck == 0) {
            check_stop(progress);
        }
        const Line& line = unsorted_[order_[k]];
        const PartEntries::Ids& ids = entries.ids(line.entry);
        add(0, list == WorkList::moves ? pallets.at(ids.pallet, pallet)
                                       : measure_cell(location_cell(entries, line)));
        add(1, measure_cell(text_cell(entries.article(ids.article))));
        add(2, measure_cell(text_cell(entries.box(ids.box))));
        // A missing target still counts with the bytes of an empty cell and leaves the width as it
        // is.
        add(3, line.target == WorkLists::kNoTarget ? measure_cell(SheetCell{})
                                                   : pallets.at(line.target, pallet));
    }
    // A longest text of 12 characters gives a width of 14; from 58 on the width stays at 60.
    for (const std::size_t width : widths) {
        sheet_.widths.push_back(
            static_cast<double>(std::min(width + kColumnMargin, kMaxColumnWidth)));
    }
    sheet_.cell_looks = std::move(looks);
}

// Defined here because destroying the vector of keys needs the full Key type, which only this file
// has.
WorkListSheet::~WorkListSheet() = default;

// Makes the sheets' objects on the calling thread and leaves the building to a new one. With two
// empty lists no thread is started, and sheets() returns an empty vector.
WorkListSheets::WorkListSheets(const PartEntries& entries, const WorkLists& lists,
                               const Progress& progress)
    : entries_(entries),
      lists_(lists),
      progress_(progress),
      lines_(lists.moves.size() + lists.from_stock.size()) {
    if (lists.empty()) {
        return;
    }
    if (!lists.moves.empty()) {
        moves_.emplace(entries, lists.moves, WorkList::moves, WorkListSheet::Unsorted::lines);
    }
    if (!lists.from_stock.empty()) {
        from_stock_.emplace(entries, lists.from_stock, WorkList::from_stock,
                            WorkListSheet::Unsorted::lines);
    }
    try {
        // Started last, when all that build uses is in place. The thread works on this object,
        // which therefore has to stay where it is until the thread is joined.
        building_ = std::thread([this] { build(); });
    } catch (const std::system_error&) {
        // No thread to spare: the sheets are built when asked for.
    }
}

// Destroying a thread that is still joinable would end the program, so this waits for the build
// even when nobody asked for the sheets.
WorkListSheets::~WorkListSheets() {
    if (building_.joinable()) {
        building_.join();
    }
}

// Runs on the thread or, failing that, inside sheets(), and in both cases keeps an exception
// instead of letting it out. If the moves fail, the stock boxes are not built.
void WorkListSheets::build() {
    try {
        for (std::optional<WorkListSheet>* list : {&moves_, &from_stock_}) {
            if (list->has_value()) {
                (*list)->build(progress_);
            }
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
    // Set after a failure too, so that sheets() does not build again on top of half-filled sheets.
    built_ = true;
}

// The first call waits for the thread or, if none was started, builds here; later calls find the
// thread joined and built_ set. The members that the thread writes are read only after the join,
// so they need no lock. The sheets point at row sources owned by this object, which must outlive
// their use.
const std::vector<WorkbookSheet>& WorkListSheets::sheets() {
    if (building_.joinable()) {
        building_.join();
    } else if (!built_) {
        build();
    }
    // The failure is kept, so each further call throws it again.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    // Filled by the first call that gets this far, moves before stock boxes, and returned as it is
    // afterwards.
    if (sheets_.empty()) {
        for (const std::optional<WorkListSheet>* list : {&moves_, &from_stock_}) {
            if (list->has_value()) {
                sheets_.push_back((*list)->sheet());
            }
        }
    }
    return sheets_;
}

}  // namespace yov
