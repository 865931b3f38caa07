/*
 * Checks how rows of boxes on pallets become two lists of carry lines, moves between pallets and
 * boxes fetched from stock. Table-driven cases pass through plan(), which builds a sheet and runs
 * analyze_parts, and then through describe(), which turns each line into text to compare with the
 * expected text. A helper checks that the lines also agree with the statuses of the entries they
 * name. The last test skips the sheet, hands random articles straight to WorkListPlanner and
 * compares the number of moves with the minimum found by trying every split into sets.
 */
#include "work_list_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/rma_box.h"
#include "analysis/set_matching.h"

namespace yov {
namespace {

// A cell written compactly: "-" an empty cell, "#7" the number 7, anything else a text.
CellValue cell(std::string_view written) {
    if (written == "-")
        return CellValue();
    // A lone "#" has nothing to parse, so it falls through and becomes a text.
    if (written.size() > 1 && written.front() == '#') {
        // strtod needs a terminated string, which a string_view does not promise, hence the copy.
        // "#-0" parses to negative zero, which equals "#0" but prints differently, and one case
        // relies on that.
        return CellValue::number(std::strtod(std::string(written.substr(1)).c_str(), nullptr));
    }
    return CellValue::text(std::string(written));
}

// Writes a pallet back in the notation cell() reads, so expected lines can use the spelling of the
// case rows. The kind prefix keeps the number 7 ("#7") apart from the text 7 ("7").
std::string describe(const CellValue& pallet) {
    if (pallet.kind() == CellValue::Kind::empty)
        return "-";
    if (pallet.kind() == CellValue::Kind::number) {
        std::ostringstream out;
        // The stream keeps its default six significant digits, so a pallet number in a case must
        // be short enough to print unchanged.
        out << '#' << pallet.as_number();
        return out.str();
    }
    return pallet.as_text();
}

// Holds views, not copies: the strings behind them must stay alive and in place until plan() has
// turned them into cells. Literals always do; strings built at run time need care.
struct Row {
    std::string_view pallet, article, box;
};
struct Stocked {
    std::string article, box, location;
};

// The right-hand names must match the headers the tests write into their tables.
const ColumnMap kColumns = {{"pallet", "Pallet"}, {"artikelnr", "Artikelnr"}, {"rma_box", "RMA"}};

// Lines refer to entries and pallets by index, so the lists mean something only together with the
// entries of the same run.
struct Planned {
    PartEntries entries;
    WorkLists lists;
};

// Runs the whole analysis on a small sheet. Skipped rows are collected but not passed on to the
// caller.
Planned plan(const std::vector<Row>& rows, const std::vector<Stocked>& stock) {
    Table table;
    table.headers = {"RMA", "Pallet", "Artikelnr"};
    for (const Row& row : rows) {
        // Cells are stored flat, row after row, and must follow the header order, which differs
        // from the field order of Row: {"Q", "X", "2/2"} is stored as 2/2, Q, X.
        for (const CellValue& c : {cell(row.box), cell(row.pallet), cell(row.article)})
            table.cells.push_back(c);
    }
    StockData stock_data;
    for (const Stocked& s : stock)
        stock_data[StockKey{s.article, s.box}] = StockEntry{s.location};
    Planned planned;
    std::vector<SkippedRow> skipped;
    // The entries are the return value, while the work lists are filled through the last argument.
    planned.entries =
        analyze_parts(table, stock_data, kColumns, no_progress(), skipped, planned.lists);
    return planned;
}

// "<from> <article> <box> -> <to>": the entry's pallet, or its location for a box from stock,
// and "none" for a line without a target.
std::string describe(const PartEntries& entries, const WorkLists::Line& line) {
    const part_entry entry = entries[line.entry];
    const std::string from = entry.Location ? std::string(*entry.Location) : describe(entry.Pallet);
    // kNoTarget is not a pallet index, so it has to be tested before the pallet is looked up.
    const std::string to =
        line.target == WorkLists::kNoTarget ? "none" : describe(entries.pallet(line.target));
    return from + " " + std::string(entry.Artikelnr) + " " + std::string(entry.RMABox) + " -> " +
           to;
}

std::vector<std::string> describe(const PartEntries& entries,
                                  const std::vector<WorkLists::Line>& lines) {
    std::vector<std::string> out;
    for (const WorkLists::Line& line : lines)
        out.push_back(describe(entries, line));
    return out;
}

// Moves name YELLOW or COMPLETABLE_WITH_STOCK entries, each once; boxes from stock name the
// NEEDED_FROM_STOCK entries, each once.
void expect_lines_name_their_entries(const Planned& p) {
    // One counter per entry serves both loops, so an entry named once in each list fails just like
    // one named twice in the same list.
    std::vector<int> named(p.entries.size(), 0);
    for (const WorkLists::Line& line : p.lists.moves) {
        // A failed ASSERT returns from this helper before the bad index is used; the calling test
        // goes on.
        ASSERT_LT(line.entry, p.entries.size());
        const StatusValue status = p.entries[line.entry].Status;
        EXPECT_TRUE(status == StatusValue::COMPLETE_SET_SPLIT_PALLETS ||
                    status == StatusValue::COMPLETABLE_WITH_STOCK);
        EXPECT_EQ(++named[line.entry], 1);
        ASSERT_LT(line.target, p.entries.pallet_count());
    }
    // An equal count, the status check and the once-only check together prove that from_stock
    // names exactly the needed entries. Moves get no such count, because a box already on its
    // target pallet has no line.
    std::size_t needed = 0;
    for (const part_entry& entry : p.entries)
        needed += entry.Status == StatusValue::NEEDED_FROM_STOCK;
    EXPECT_EQ(p.lists.from_stock.size(), needed);
    for (const WorkLists::Line& line : p.lists.from_stock) {
        ASSERT_LT(line.entry, p.entries.size());
        EXPECT_EQ(p.entries[line.entry].Status, StatusValue::NEEDED_FROM_STOCK);
        EXPECT_EQ(++named[line.entry], 1);
        EXPECT_TRUE(line.target == WorkLists::kNoTarget || line.target < p.entries.pallet_count());
    }
}

// Expected lines are compared as whole vectors, so their order matters as well as their text.
struct PlanCase {
    std::string name;
    std::vector<Row> rows;  // in sheet order
    std::vector<Stocked> stock;
    std::vector<std::string> moves;
    std::vector<std::string> from_stock;
};

// Built on the first call and shared afterwards. In the first case box 1/2 is visited before 2/2,
// so P is met before Q although Q's row stands higher. Each holds one box of the set, the tie goes
// to P, and Q's box is carried.
const std::vector<PlanCase>& plan_cases() {
    // Two more traced. In the red box case the set can use two boxes from Z (2/5, 3/5) or two from
    // Y (4/5, 5/5). Y's extra 1/5 puts Y before Z in the walk, so Y wins and three boxes move. In
    // the case with two sets, A holds 1/3 and 2/3 twice each, so both sets gather there and only
    // the 3/3 boxes of B and C travel.
    static const std::vector<PlanCase> cases = {
        {"a tie goes to the pallet the walk meets first, box by box rather than in sheet order",
         {{"Q", "X", "2/2"}, {"P", "X", "1/2"}},
         {},
         {"Q X 2/2 -> P"},
         {}},
        {"the empty pallet loses a tie",
         {{"-", "X", "1/2"}, {"Q", "X", "2/2"}},
         {},
         {"- X 1/2 -> Q"},
         {}},
        {"the empty pallet takes a set it gains most on",
         {{"Q", "X", "3/3"}, {"-", "X", "1/3"}, {"-", "X", "2/3"}},
         {},
         {"Q X 3/3 -> -"},
         {}},
        {"the walk counts a complete pallet's rows: its green set makes it first",
         {{"Q", "X", "1/2"}, {"Q", "X", "2/2"}, {"P", "X", "1/2"}, {"Q", "X", "2/2"}},
         {},
         {"P X 1/2 -> Q"},
         {}},
        {"the walk counts surplus rows: a red box makes its pallet first",
         {{"W", "X", "1/5"},
          {"Y", "X", "1/5"},
          {"Z", "X", "2/5"},
          {"Z", "X", "3/5"},
          {"Y", "X", "4/5"},
          {"Y", "X", "5/5"}},
         {},
         {"W X 1/5 -> Y", "Z X 2/5 -> Y", "Z X 3/5 -> Y"},
         {}},
        {"a pallet takes two sets, the other pallets' boxes fill them",
         {{"A", "X", "1/3"},
          {"B", "X", "3/3"},
          {"A", "X", "2/3"},
          {"A", "X", "1/3"},
          {"C", "X", "3/3"},
          {"A", "X", "2/3"}},
         {},
         {"B X 3/3 -> A", "C X 3/3 -> A"},
         {}},
        {"a target's staying rows go to its sets in the order it took them",
         {{"A", "X", "1/4"},
          {"B", "X", "1/4"},
          {"A", "X", "1/4"},
          {"A", "X", "2/4"},
          {"A", "X", "2/4"},
          {"B", "X", "2/4"},
          {"A", "X", "3/4"},
          {"C", "X", "3/4"},
          {"D", "X", "3/4"},
          {"B", "X", "4/4"},
          {"C", "X", "4/4"},
          {"D", "X", "4/4"}},
         {},
         {"C X 3/4 -> B", "D X 3/4 -> A", "C X 4/4 -> A", "D X 4/4 -> A"},
         {}},
        {"the largest gain wins over the walk's first pallet",
         {{"P", "X", "1/3"}, {"Q", "X", "2/3"}, {"Q", "X", "3/3"}},
         {},
         {"P X 1/3 -> Q"},
         {}},
        {"the number 7 and the text 7 are two pallets",
         {{"#7", "X", "1/2"}, {"7", "X", "2/2"}},
         {},
         {"7 X 2/2 -> #7"},
         {}},
        {"a target shows its pallet as the walk first met it",
         {{"#-0", "X", "2/3"}, {"#0", "X", "1/3"}, {"Q", "X", "3/3"}},
         {},
         {"Q X 3/3 -> #0"},
         {}},
        {"green, red and single boxes are not carried",
         {{"P", "G", "1/2"},
          {"P", "G", "2/2"},
          {"P", "G", "1/2"},
          {"P", "R", "1/3"},
          {"Q", "R", "2/3"},
          {"P", "W", "1/1"},
          {"Q", "W", "1/1"}},
         {},
         {},
         {}},
        {"articles in production order, surplus left where it is",
         {{"P", "B", "1/2"},
          {"Q", "B", "2/2"},
          {"R", "A", "2/2"},
          {"S", "A", "1/2"},
          {"T", "B", "1/2"}},
         {},
         {"R A 2/2 -> S", "Q B 2/2 -> P"},
         {}},
        {"stock: the target holds the most boxes, so nothing is carried",
         {{"P", "X", "1/3"}, {"P", "X", "2/3"}, {"Q", "X", "1/3"}},
         {{"X", "3/3", "L"}},
         {},
         {"L X 3/3 -> P"}},
        {"stock: a tie goes to the walk's first pallet, the other box is carried to it",
         {{"Q", "X", "2/3"}, {"P", "X", "1/3"}},
         {{"X", "3/3", "L"}},
         {"Q X 2/3 -> P"},
         {"L X 3/3 -> P"}},
        {"stock: the empty pallet loses a tie",
         {{"-", "X", "1/3"}, {"Q", "X", "2/3"}},
         {{"X", "3/3", "L"}},
         {"- X 1/3 -> Q"},
         {"L X 3/3 -> Q"}},
        {"stock: a box the target lacks is carried from its first row in sheet order",
         {{"S", "X", "3/5"},
          {"P", "X", "1/5"},
          {"R", "X", "3/5"},
          {"P", "X", "2/5"},
          {"P", "X", "2/5"},
          {"R", "X", "1/5"}},
         {{"X", "4/5", "L4"}, {"X", "5/5", "L5"}},
         {"S X 3/5 -> P"},
         {"L4 X 4/5 -> P", "L5 X 5/5 -> P"}},
        {"stock: an article without inventory rows has no target",
         {{"P", "X", "01/2"}, {"P", "X", "02/2"}},
         {{"X", "1/2", "L1"}, {"X", "2/2", "L2"}},
         {},
         {"L1 X 1/2 -> none", "L2 X 2/2 -> none"}},
        {"an incomplete article fetches nothing", {{"P", "X", "1/3"}}, {{"X", "2/3", "L"}}, {}, {}},
    };
    return cases;
}

TEST(WorkListPlan, LinesOfEveryCase) {
    for (const PlanCase& c : plan_cases()) {
        // Adds the case name to a failure, since all cases run inside one test.
        SCOPED_TRACE(c.name);
        const Planned p = plan(c.rows, c.stock);
        EXPECT_EQ(describe(p.entries, p.lists.moves), c.moves);
        EXPECT_EQ(describe(p.entries, p.lists.from_stock), c.from_stock);
        expect_lines_name_their_entries(p);
    }
}

TEST(WorkListPlan, ListsStartEmptyOnEveryRun) {
    Planned p = plan({{"P", "X", "1/2"}, {"Q", "X", "2/2"}}, {});
    // The lists must hold something before the second run, or finding them empty afterwards would
    // prove nothing.
    ASSERT_EQ(p.lists.moves.size(), 1u);
    std::vector<SkippedRow> skipped;
    Table empty;
    empty.headers = {"RMA", "Pallet", "Artikelnr"};
    // Reuses the filled lists with a table that has headers but no rows, so the old move
    // disappears only if the analysis clears its output. The entries in p still belong to the
    // first run.
    analyze_parts(empty, {}, kColumns, no_progress(), skipped, p.lists);
    EXPECT_TRUE(p.lists.empty());
}

// Pallet p holds every box but box p + 1 (P0 lacks 1/20, P1 lacks 2/20, ...): the walk meets
// P1 to P19 first, each takes one set, and P0's boxes go each to the one pallet that lacks it.
TEST(WorkListPlan, PalletsEachLackingOneBoxKeepTheirSets) {
    constexpr int kBoxes = 20;
    std::vector<std::string> pallets;
    std::vector<std::string> labels;
    for (int p = 0; p < kBoxes; ++p) {
        for (int box = 1; box <= kBoxes; ++box) {
            // Leaves 19 rows of each box, so 19 whole sets on 20 pallets: one pallet has to give
            // up all its boxes.
            if (box != p + 1) {
                pallets.push_back(std::string("P").append(std::to_string(p)));
                labels.push_back(canonical_box(box, kBoxes));
            }
        }
    }
    // Filled only after both string vectors are complete, because a growing vector may move its
    // strings and leave the views dangling.
    std::vector<Row> rows;
    for (std::size_t i = 0; i < labels.size(); ++i)
        rows.push_back({pallets[i], "X", labels[i]});
    const Planned p = plan(rows, {});
    std::vector<std::string> expected;
    // Starts at 2 because P0 has no box 1. Box 2 is what P1 lacks, so the first line goes from P0
    // to P1, and box 20 ends on P19.
    for (int box = 2; box <= kBoxes; ++box) {
        expected.push_back("P0 X " + canonical_box(box, kBoxes) + " -> P" +
                           std::to_string(box - 1));
    }
    EXPECT_EQ(describe(p.entries, p.lists.moves), expected);
    expect_lines_name_their_entries(p);
}

// The fewest rows carried when the rows of box b are split in any way into the sets (set s
// takes rows[b][perm_b[s]]) and each set goes to any pallet: for a given split each set is best
// gathered on the pallet holding most of its rows, so the least over splits is the least over
// every split and every choice of targets.
std::size_t fewest_carried(const std::vector<std::vector<std::uint32_t>>& rows,
                           std::size_t pallets) {
    // Needs at least one box, the same number of rows for every box, and pallet numbers below the
    // given count.
    const std::size_t boxes = rows.size();
    const std::size_t sets = rows.front().size();
    std::vector<std::vector<std::size_t>> perm(boxes, std::vector<std::size_t>(sets));
    // Ascending order is the first permutation, so next_permutation visits every one before it
    // wraps.
    for (auto& p : perm)
        std::iota(p.begin(), p.end(), 0);
    // A starting value no split reaches, since each set has at least one box that stays put.
    std::size_t best = boxes * sets;
    std::vector<std::size_t> on(pallets);
    for (;;) {
        std::size_t carried = 0;
        for (std::size_t s = 0; s < sets; ++s) {
            std::fill(on.begin(), on.end(), 0);
            for (std::size_t b = 0; b < boxes; ++b)
                ++on[rows[b][perm[b][s]]];
            // With the four boxes of a set on pallets 0, 0, 2 and 1, pallet 0 holds the most, two,
            // so the other two are carried.
            carried += boxes - *std::max_element(on.begin(), on.end());
        }
        best = std::min(best, carried);
        std::size_t b = 0;
        // Works like an odometer. When a box runs out of permutations, next_permutation returns
        // false and resets it to ascending order, and the next box advances by one. Once every box
        // has wrapped, all splits have been seen. For 4 boxes and 3 sets that is 6 to the power of
        // 4, or 1296.
        while (b < boxes && !std::next_permutation(perm[b].begin(), perm[b].end()))
            ++b;
        if (b == boxes)
            return best;
    }
}

// Articles of up to 4 boxes, 3 sets and 4 pallets, the pallets drawn by a fixed generator, some
// with the empty pallet among them.
TEST(WorkListPlan, CarriesAsFewBoxesAsAnySplitIntoSets) {
    // One planner handles all the articles, so anything it wrongly kept from one would disturb the
    // next.
    WorkListPlanner planner;
    std::uint32_t seed = 12345;
    const auto draw = [&](std::uint32_t below) {
        // Unsigned arithmetic wraps by definition, so the draws are the same on every platform and
        // a failing round can be repeated.
        seed = seed * 1103515245u + 12345u;
        // Uses the upper bits, because the lowest bits of such a generator repeat after very few
        // draws. The bound must not be zero.
        return (seed >> 16) % below;
    };
    std::size_t articles = 0;
    for (std::size_t boxes = 2; boxes <= 4; ++boxes) {
        for (std::size_t sets = 1; sets <= 3; ++sets) {
            for (std::uint32_t pallets = 1; pallets <= 4; ++pallets) {
                for (int round = 0; round < 12; ++round, ++articles) {
                    std::vector<std::vector<std::uint32_t>> rows(boxes);
                    // The same draws laid out box by box: row s of box b is at b * sets + s.
                    std::vector<std::uint32_t> flat;
                    for (auto& box : rows) {
                        for (std::size_t s = 0; s < sets; ++s) {
                            box.push_back(draw(pallets));
                            flat.push_back(box.back());
                        }
                    }
                    std::vector<PlanPallet> walk;
                    // Pallet ids start at 100 so that they differ from positions in the walk;
                    // returning a position as the target would fail. Every third round marks the
                    // first pallet as the empty one.
                    for (std::uint32_t p = 0; p < pallets; ++p)
                        walk.push_back({100 + p, round % 3 == 0 && p == 0});
                    std::vector<WorkLists::Line> moves;
                    planner.gather_split_sets(walk, {boxes, sets, 7, flat}, moves);
                    SCOPED_TRACE(::testing::Message() << boxes << " boxes, " << sets << " sets, "
                                                      << pallets << " pallets, round " << round);
                    // Compares only the number of lines, since several plans can be equally short;
                    // the checks below show that the plan is a real one.
                    EXPECT_EQ(moves.size(), fewest_carried(rows, pallets));

                    // Every row ends on one pallet, carried at most once, and every pallet ends
                    // with as many rows of each box as it has sets: whole sets.
                    std::vector<int> carried(boxes * sets, 0);
                    std::map<std::uint32_t, std::vector<std::size_t>> ends;  // by pallet, per box
                    for (const WorkLists::Line& line : moves) {
                        // Entry numbers start at the 7 passed to the planner. These two checks
                        // keep the indexes below in range, and a failure ends the whole test.
                        ASSERT_GE(line.entry, 7u);
                        ASSERT_LT(line.entry - 7, boxes * sets);
                        // Entries count through all boxes of one set before the next set, unlike
                        // flat, which goes box by box. With 3 boxes, entry 12 has offset 5, so it
                        // is set 1, box 2.
                        const std::size_t s = (line.entry - 7) / boxes;
                        const std::size_t b = (line.entry - 7) % boxes;
                        EXPECT_EQ(++carried[b * sets + s], 1);
                        // A line to the pallet the row already stands on would be a carry for
                        // nothing.
                        EXPECT_NE(line.target, 100 + rows[b][s]);
                        // Gives a pallet seen for the first time a zero count per box; later calls
                        // change nothing.
                        ends[line.target].resize(boxes);
                        ++ends[line.target][b];
                    }
                    for (std::size_t b = 0; b < boxes; ++b) {
                        for (std::size_t s = 0; s < sets; ++s) {
                            // A row without a line stays where it was drawn and counts for that
                            // pallet.
                            if (carried[b * sets + s] == 0) {
                                ends[100 + rows[b][s]].resize(boxes);
                                ++ends[100 + rows[b][s]][b];
                            }
                        }
                    }
                    std::size_t whole_sets = 0;
                    for (const auto& [pallet, per_box] : ends) {
                        // Counts of 2, 2, 2 are two whole sets and pass; with 2, 1, 2 only two of
                        // the three equal the first, so the pallet holds a broken set.
                        EXPECT_EQ(std::count(per_box.begin(), per_box.end(), per_box.front()),
                                  static_cast<std::ptrdiff_t>(boxes))
                            << "pallet " << pallet;
                        whole_sets += per_box.front();
                    }
                    // Catches sets lost or counted twice across pallets.
                    EXPECT_EQ(whole_sets, sets);
                }
            }
        }
    }
    // 3 box counts, 3 set counts, 4 pallet counts and 12 rounds make 432, which proves that no
    // loop was cut short.
    EXPECT_EQ(articles, 432u);
}

}  // namespace
}  // namespace yov
