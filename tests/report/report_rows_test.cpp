/*
 * Checks ReportRows without writing a file: which entries become rows, in which order, and the
 * texts of the three helper columns GetFromStock, FindOtherParts and ProblemInfo. Most tests build
 * entries with the small makers below, turn the finished rows into lines of text with shown or
 * pallets_in_order, and compare them with a literal list. The order is also checked against a
 * plain stable sort on generated entries. Further tests ask for the texts from several threads at
 * once, and stop the build at each progress value it reports. box_listing, which gives the "box:
 * values" form seen in the helper columns, has a test of its own.
 */
#include "report_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/rma_box.h"
#include "box_listing.h"
#include "pallet_order.h"
#include "test_files.h"
#include "workbook/text_form.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {
namespace {

using test::B;
using test::D;
using test::E;
using test::N;
using test::T;
using S = StatusValue;

PartFields entry(CellValue pallet, std::string article, std::string box, StatusValue status) {
    return make_entry(std::move(pallet), std::move(article), std::move(box), status);
}

// An INCOMPLETE_SET entry with a note. The status alone does not bring the note into ProblemInfo:
// a note with "Missing: 2/2" is shown, one with "missing: 2/2" is not.
PartFields red(CellValue pallet, std::string article, std::string box, std::string note) {
    PartFields e = entry(std::move(pallet), std::move(article), std::move(box), S::INCOMPLETE_SET);
    e.Notes = std::move(note);
    return e;
}

// The location is optional here, unlike a plain text, so that a stock box without one can be
// tested; it is listed as N/A.
PartFields stock(std::string article, std::string box, std::optional<std::string> location) {
    PartFields e = entry(T("STOCK"), std::move(article), std::move(box), S::NEEDED_FROM_STOCK);
    e.Location = std::move(location);
    return e;
}

// Each row as "pallet | article | box | status | GetFromStock | FindOtherParts | ProblemInfo",
// the pallet with a kind mark so that the number 7 and the text 7 differ.
std::vector<std::string> shown(const PartEntries& entries) {
    // The rows are built once and then read by position. Entry i and the helper texts i belong to
    // the same row, in report order rather than in the order of the entries.
    const ReportRows rows(entries);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const part_entry e = rows.entry(i);
        std::string line = e.Pallet.is_text() ? "'" : "";
        out.push_back(line.append(pallet_text(e.Pallet)) + " | " + std::string(e.Artikelnr) +
                      " | " + std::string(e.RMABox) + " | " + std::string(to_text(e.Status)) +
                      " | " + rows.get_from_stock(i) + " | " + rows.find_other_parts(i) + " | " +
                      std::string(rows.problem_info(i)));
    }
    return out;
}

// Shows pallet, article and box alone, with the same mark for text pallets as shown. The helper
// texts are not asked for, so a failure here points to the order.
std::vector<std::string> pallets_in_order(const PartEntries& entries) {
    const ReportRows rows(entries);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const part_entry e = rows.entry(i);
        std::string line = e.Pallet.is_text() ? "'" : "";
        out.push_back(line.append(pallet_text(e.Pallet)) + " " + std::string(e.Artikelnr) + " " +
                      std::string(e.RMABox));
    }
    return out;
}

// Boxes and the values under each box are both ordered as text and not as numbers, and a repeated
// pair is listed once.
TEST(BoxListing, GroupsByBoxAndListsDistinctValuesInTextOrder) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> pairs;
        std::string listing;
    };
    // In the first case 2/3 with P4 is given twice and named once, and P2 moves ahead of P7. As
    // text, 10/12 and 11/12 come before 2/12, and P10 before P9. A shorter text precedes a longer
    // one that starts with it, as A does AB.
    const std::vector<Case> cases = {
        {{{"3/3", "P7"}, {"2/3", "P4"}, {"3/3", "P2"}, {"2/3", "P4"}}, "2/3: P4; 3/3: P2, P7"},
        {{{"2/12", "P1"}, {"11/12", "P3"}, {"10/12", "P2"}}, "10/12: P2; 11/12: P3; 2/12: P1"},
        {{{"1/2", "P9"}, {"1/2", "P10"}, {"1/2", "P1"}}, "1/2: P1, P10, P9"},
        {{{"1/2", "AB"}, {"1/2", "A"}, {"1/2", "A"}}, "1/2: A, AB"},
        {{{"2/3", "N/A"}}, "2/3: N/A"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box_listing(c.pairs), c.listing);
    }
}

// All entries share article and box, so the pallet alone decides the order, except between the two
// empty pallets at the end.
TEST(ReportSort, PalletsByKindThenValueEmptyLast) {
    const PartEntries entries = make_entries({
        entry(T("P9"), "A", "1/1", S::SINGLE_PART),
        entry(E(), "A", "1/1", S::SINGLE_PART),
        entry(T("P10"), "A", "1/1", S::SINGLE_PART),
        entry(B(true), "A", "1/1", S::SINGLE_PART),
        entry(N(10), "A", "1/1", S::SINGLE_PART),
        entry(T(""), "A", "1/1", S::SINGLE_PART),
        entry(D(45000.5), "A", "1/1", S::SINGLE_PART),
        entry(N(9), "A", "1/1", S::SINGLE_PART),
        entry(B(false), "A", "1/1", S::SINGLE_PART),
        entry(D(45000.25), "A", "1/1", S::SINGLE_PART),
        entry(N(-2.5), "A", "1/1", S::SINGLE_PART),
        entry(T("P1"), "A", "1/1", S::SINGLE_PART),
    });
    // Numbers come first, by value (9 before 10), then dates, then FALSE and TRUE, then texts by
    // their characters (P10 before P9). The empty cell and the empty text compare equal, so they
    // keep their entry order: the empty cell was given second, the empty text sixth.
    const std::vector<std::string> expected = {
        "-2.5 A 1/1",
        "9 A 1/1",
        "10 A 1/1",
        "2023-03-15 06:00:00 A 1/1",
        "2023-03-15 12:00:00 A 1/1",
        "FALSE A 1/1",
        "TRUE A 1/1",
        "'P1 A 1/1",
        "'P10 A 1/1",
        "'P9 A 1/1",
        "(no pallet) A 1/1",
        "'(no pallet) A 1/1",  // the empty text is the empty pallet too
    };
    EXPECT_EQ(pallets_in_order(entries), expected);
}

// Three keys in turn on one pallet: articles as text, which puts 100 before 20, then the box
// number, then the entry order. The stock box 3/12 must not appear.
TEST(ReportSort, ArticleTextThenBoxNumberStableAndStockBoxesLeftOut) {
    std::vector<PartFields> entries = {
        entry(T("P1"), "20", "1/1", S::SINGLE_PART),
        stock("100", "3/12", "L1"),
    };
    // Given out of order. As text, 10/12 would come before 2/12, so the expected list holds only
    // if the box is compared by its number.
    for (const char* box : {"12/12", "2/12", "10/12", "1/12", "11/12", "9/12"}) {
        entries.push_back(entry(T("P1"), "100", box, S::INCOMPLETE_SET));
    }
    // Equal in all keys: the two copies keep their entry order (told apart by status).
    entries.push_back(entry(T("P1"), "20", "1/1", S::INCOMPLETE_SET));
    // This box has no number in front of the slash and is expected ahead of 1/12, although it is
    // added last.
    entries.push_back(entry(T("P1"), "100", "x/12", S::INCOMPLETE_SET));
    const std::vector<std::string> rows = shown(make_entries(entries));
    const std::vector<std::string> expected = {
        "'P1 | 100 | x/12 | INCOMPLETE_SET |  |  | ",
        "'P1 | 100 | 1/12 | INCOMPLETE_SET |  |  | ",
        "'P1 | 100 | 2/12 | INCOMPLETE_SET |  |  | ",
        "'P1 | 100 | 9/12 | INCOMPLETE_SET |  |  | ",
        "'P1 | 100 | 10/12 | INCOMPLETE_SET |  |  | ",
        "'P1 | 100 | 11/12 | INCOMPLETE_SET |  |  | ",
        "'P1 | 100 | 12/12 | INCOMPLETE_SET |  |  | ",
        "'P1 | 20 | 1/1 | SINGLE_PART |  |  | ",
        "'P1 | 20 | 1/1 | INCOMPLETE_SET |  |  | ",
    };
    EXPECT_EQ(rows, expected);
}

// The report order read straight from its rule, against which the sort on keys copied out of
// the entries is checked on mixed inputs in no particular order.
TEST(ReportSort, AgreesWithAStableSortByTheRuleOnMixedEntries) {
    // Texts that share their first 8 or 16 bytes, or differ only in trailing NUL bytes, which
    // the keys' prefixes cannot tell apart.
    const std::string sixteen = "PALLET-0000-0001";
    // Values chosen to be close to each other: 7 as number, text and date, zero with both signs,
    // the empty cell and the empty text, and texts that start alike. A sort that compares just a
    // prefix of the text, or mixes up the kinds, gets some of them wrong.
    const std::vector<CellValue> pallets = {N(7),
                                            N(-0.0),
                                            N(0),
                                            N(2.5),
                                            T("7"),
                                            T(""),
                                            T("a"),
                                            T("B"),
                                            D(7),
                                            D(1.5),
                                            B(true),
                                            B(false),
                                            E(),
                                            T("P1"),
                                            N(1e300),
                                            T("P10"),
                                            T(sixteen),
                                            T(sixteen + "0"),
                                            T(sixteen + "-B"),
                                            T("PALLET-0"),
                                            T("PALLET-00"),
                                            T(std::string("P1\0", 3)),
                                            T(std::string("P1\0\0", 4)),
                                            T(sixteen + std::string("\0", 1))};
    const std::vector<std::string> articles = {"20", "100", "", "A", "20b", "Z"};
    const std::vector<std::string> boxes = {"1/3", "2/3", "10/12", "x/3", "3/3", "02/3"};
    // A fixed start value, so a failing round comes back the same on the next run.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::size_t n) {
        // Unsigned arithmetic wraps at 32 bits, which is what this generator relies on. Its lowest
        // bits repeat quickly (the last one simply alternates, as factor and addend are both odd),
        // so the low eight are shifted away before the remainder is taken.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::size_t>(seed >> 8) % n;
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<PartFields> fields;
        for (int i = 0; i < 300; ++i) {
            // C++ leaves the order in which these arguments are evaluated open, so compilers may
            // draw different entries from one seed. The check holds either way, since the expected
            // order is worked out from the same fields. With 24 pallets, 6 articles and 6 boxes
            // there are 864 combinations for 300 draws, so equal keys are to be expected.
            fields.push_back(entry(pallets[next(pallets.size())], articles[next(articles.size())],
                                   boxes[next(boxes.size())],
                                   next(7) == 0 ? S::NEEDED_FROM_STOCK : S::INCOMPLETE_SET));
        }
        // Holds positions in fields, in entry order and without the stock boxes. The stable sort
        // below keeps that order between equal keys, as the report has to.
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].Status != S::NEEDED_FROM_STOCK)
                expected.push_back(i);
        }
        std::stable_sort(expected.begin(), expected.end(), [&](std::size_t i, std::size_t j) {
            const PartFields& a = fields[i];
            const PartFields& b = fields[j];
            // A later key counts only when the earlier ones are equal: pallet, then article as
            // text, then box number.
            if (const int c = compare_pallets(a.Pallet, b.Pallet); c != 0)
                return c < 0;
            if (a.Artikelnr != b.Artikelnr)
                return a.Artikelnr < b.Artikelnr;
            return extract_rma_number(a.RMABox) < extract_rma_number(b.RMABox);
        });
        const PartEntries entries = make_entries(fields);
        const ReportRows rows(entries);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            ASSERT_EQ(rows.entry_index(i), expected[i]) << "round " << round << ", row " << i;
    }
}

// The smallest split set: each row names the box it lacks and the pallet that holds it. The
// entries are given with P2 first, while the rows start with P1.
TEST(FindOtherParts, SplitSetNamesTheOtherPallets) {
    const std::vector<std::string> expected = {
        "'P1 | A-17 | 1/2 | COMPLETE_SET_SPLIT_PALLETS |  | 2/2: P2 | ",
        "'P2 | A-17 | 2/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: P1 | ",
    };
    EXPECT_EQ(shown(make_entries({entry(T("P2"), "A-17", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
                                  entry(T("P1"), "A-17", "1/2", S::COMPLETE_SET_SPLIT_PALLETS)})),
              expected);
}

// The row under test is P1 with box 1/3, which looks for 2/3 and 3/3 of article X on other
// pallets. The status of the entry found does not matter, but the article and the exact box text
// do: "3/3 " with a trailing space is no match.
TEST(FindOtherParts, FindsBoxesOfEveryStatusButNeverOnTheOwnPallet) {
    const PartEntries entries = make_entries({
        entry(T("P1"), "X", "1/3", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("P1"), "X", "2/3", S::COMPLETE_SET),  // own pallet: not named
        entry(T("P5"), "X", "2/3", S::COMPLETE_SET),
        entry(T("P4"), "X", "2/3", S::COMPLETE_SET_SPLIT_PALLETS),
        red(T("P3"), "X", "3/3", "surplus"), entry(T("P6"), "X", "1/3", S::INCOMPLETE_SET),
        entry(T("P7"), "Y", "3/3", S::COMPLETE_SET),     // other article
        entry(T("P8"), "X", "3/3 ", S::INCOMPLETE_SET),  // other box text
        entry(T("P9"), "X", "4/3", S::INCOMPLETE_SET),   // not a box of the set
    });
    const ReportRows rows(entries);
    ASSERT_EQ(rows.entry(0).RMABox, "1/3");
    // P5 was entered before P4 but is listed after it. P6 is missing because it holds another 1/3,
    // a box that this pallet is not looking for.
    EXPECT_EQ(rows.find_other_parts(0), "2/3: P4, P5; 3/3: P3");
    EXPECT_EQ(rows.find_other_parts(1), "");  // GREEN row on the same pallet
    // P4's own search: the other 2/3 copies on P1 and P5 are not its boxes.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The row is looked up by its pallet, so the check does not depend on where the sort puts
        // it.
        if (rows.entry(i).Pallet == T("P4")) {
            EXPECT_EQ(rows.find_other_parts(i), "1/3: P1, P6; 3/3: P3");
        }
    }
}

// What a row shows is gathered per pallet and article over its split entries, and not for the
// single box of that row.
TEST(FindOtherParts, YellowEntriesOfOnePalletShareTheUnionOfTheirFindings) {
    // P1 holds both boxes of A. Its 1/2 finds 2/2 on P2, and its 2/2 finds 1/2 on P3, so both rows
    // show "1/2: P3; 2/2: P2". P6 is found by P5 but shows nothing itself, because its status is
    // COMPLETE_SET.
    const PartEntries entries = make_entries({
        entry(T("P1"), "A", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("P2"), "A", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("P1"), "A", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("P3"), "A", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("P4"), "B", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("P4"), "B", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("P5"), "B", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("P6"), "B", "1/2", S::COMPLETE_SET),
    });
    const std::vector<std::string> expected = {
        "'P1 | A | 1/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: P3; 2/2: P2 | ",
        "'P1 | A | 2/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: P3; 2/2: P2 | ",
        "'P2 | A | 2/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: P1, P3 | ",
        "'P3 | A | 1/2 | COMPLETE_SET_SPLIT_PALLETS |  | 2/2: P1, P2 | ",
        // Two copies of 1/2 look only for 2/2.
        "'P4 | B | 1/2 | COMPLETE_SET_SPLIT_PALLETS |  | 2/2: P5 | ",
        "'P4 | B | 1/2 | COMPLETE_SET_SPLIT_PALLETS |  | 2/2: P5 | ",
        "'P5 | B | 2/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: P4, P6 | ",
        "'P6 | B | 1/2 | COMPLETE_SET |  |  | ",
    };
    EXPECT_EQ(shown(entries), expected);
}

// Whether two pallets are the same is decided by value and kind, while the listing shows just
// their text. The two can therefore look alike and still be different pallets.
TEST(FindOtherParts, PalletsCompareByValueAndShowAsText) {
    const PartEntries entries = make_entries({
        entry(N(7), "A", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("7"), "A", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(N(7.0), "B", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("7"), "B", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T("Q"), "B", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(E(), "C", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(E(), "C", "2/2", S::COMPLETE_SET),  // the same (empty) pallet
        entry(T("R"), "C", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(T(""), "C", "1/2", S::INCOMPLETE_SET),  // the empty text is the empty pallet
        entry(T(""), "D", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        entry(E(), "D", "2/2", S::INCOMPLETE_SET),  // on the own (empty) pallet: not named
        entry(T("S"), "D", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
    });
    // The first row seems to point to itself, but the 7 it names is the text pallet. Q lists 7
    // once, although the number and the text both hold 2/2, because the two read the same. An
    // empty cell and an empty text are one pallet, so the 1/2 of C in the empty cell names R and
    // not the 2/2 lying on that same pallet.
    const std::vector<std::string> expected = {
        "7 | A | 1/2 | COMPLETE_SET_SPLIT_PALLETS |  | 2/2: 7 | ",
        "7 | B | 2/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: Q | ",
        "'7 | A | 2/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: 7 | ",
        "'7 | B | 2/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: Q | ",
        "'Q | B | 1/2 | COMPLETE_SET_SPLIT_PALLETS |  | 2/2: 7 | ",
        "'R | C | 2/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: (no pallet) | ",
        "'S | D | 2/2 | COMPLETE_SET_SPLIT_PALLETS |  | 1/2: (no pallet) | ",
        "(no pallet) | C | 1/2 | COMPLETE_SET_SPLIT_PALLETS |  | 2/2: R | ",
        "'(no pallet) | C | 1/2 | INCOMPLETE_SET |  |  | ",
        "(no pallet) | C | 2/2 | COMPLETE_SET |  |  | ",
        "'(no pallet) | D | 1/2 | COMPLETE_SET_SPLIT_PALLETS |  | 2/2: S | ",
        "(no pallet) | D | 2/2 | INCOMPLETE_SET |  |  | ",
    };
    EXPECT_EQ(shown(entries), expected);
}

// Twelve boxes are enough to make the two orders differ: rows go by box number, 2/12 before 10/12,
// while listings go by text, 10/12 before 2/12.
TEST(FindOtherParts, BoxesInTextOrderWhileRowsRunInNumberOrder) {
    std::vector<PartFields> fields;
    for (int i = 12; i >= 1; --i) {
        // Box 2/12 alone lies on P1, the other eleven on P2, and they are entered from the highest
        // down. Row 0 is then the one on P1 and has to list eleven boxes.
        fields.push_back(entry(T(i == 2 ? "P1" : "P2"), "A", canonical_box(i, 12),
                               S::COMPLETE_SET_SPLIT_PALLETS));
    }
    const PartEntries entries = make_entries(fields);
    const ReportRows rows(entries);
    ASSERT_EQ(rows.size(), 12u);
    // 1/12 stands ahead of 10/12 because the slash comes before the digits in character order.
    EXPECT_EQ(rows.find_other_parts(0),
              "1/12: P2; 10/12: P2; 11/12: P2; 12/12: P2; 3/12: P2; 4/12: P2; 5/12: P2; 6/12: P2; "
              "7/12: P2; 8/12: P2; 9/12: P2");
    std::string boxes_of_p2;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        boxes_of_p2 += std::string(rows.entry(i).RMABox) + " ";
        EXPECT_EQ(rows.find_other_parts(i), "2/12: P1");
    }
    EXPECT_EQ(boxes_of_p2, "1/12 3/12 4/12 5/12 6/12 7/12 8/12 9/12 10/12 11/12 12/12 ");
}

TEST(FindOtherParts, ListingTooLongForACellIsCutAsTheFullOneWouldBe) {
    std::vector<PartFields> fields = {entry(T("P0"), "A", "1/2", S::COMPLETE_SET_SPLIT_PALLETS)};
    std::vector<std::pair<std::string, std::string>> all;
    for (int i = 0; i < 4000; ++i) {
        const std::string pallet = "PALLET-" + std::string(40, 'x') + std::to_string(i);
        // Each pallet name has 48 to 51 bytes and differs from the others in its number. With
        // separators the listing for P0 comes to about 210 kB.
        fields.push_back(entry(T(pallet), "A", "2/2", S::COMPLETE_SET_SPLIT_PALLETS));
        all.emplace_back("2/2", pallet);
    }
    const std::string full = box_listing(all);
    // Guards the test itself: with a listing that fits the budget, nothing would be cut and the
    // comparison below would prove little.
    ASSERT_GT(full.size(), kCellTextBudgetBytes);
    const PartEntries entries = make_entries(fields);
    const ReportRows rows(entries);
    ASSERT_EQ(rows.entry(0).Pallet, T("P0"));
    // Both sides go through cell_text, so what has to agree is the text that ends up in the cell;
    // the uncut listing from find_other_parts is not compared.
    EXPECT_EQ(cell_text(rows.find_other_parts(0)), cell_text(full));
}

// The texts are made when asked for: asked for in any order, for two reports in turn and on
// several threads at once, each row still gets its own group's text.
TEST(FindOtherParts, TextsAskedForInAnyOrderOnThreadsAreEachRowsOwn) {
    const auto split_sets = [](const std::string& prefix) {
        std::vector<PartFields> fields;
        for (int pallet = 0; pallet < 30; ++pallet) {
            for (int box = 1; box <= 3; ++box) {
                // Each pallet gets three of the four boxes, and which one it lacks moves on with
                // its number: pallet 0 gets 2, 3 and 4, pallet 1 gets 3, 4 and 1. Neighbouring
                // pallets thus have different texts, so a text taken from the wrong group can be
                // noticed.
                fields.push_back(entry(T(prefix + std::to_string(pallet)), "A",
                                       canonical_box((pallet + box) % 4 + 1, 4),
                                       S::COMPLETE_SET_SPLIT_PALLETS));
            }
        }
        return make_entries(fields);
    };
    const PartEntries entries_a = split_sets("P");
    const PartEntries entries_b = split_sets("Q");
    const ReportRows rows_a(entries_a);
    const ReportRows rows_b(entries_b);
    ASSERT_EQ(rows_a.size(), rows_b.size());
    std::vector<std::string> expected_a;
    std::vector<std::string> expected_b;
    for (std::size_t i = 0; i < rows_a.size(); ++i) {
        // Asked for on one thread first, in row order and with the two reports in turn, as the
        // measure for the threads below.
        expected_a.push_back(rows_a.find_other_parts(i));
        expected_b.push_back(rows_b.find_other_parts(i));
        ASSERT_FALSE(expected_a.back().empty());
        // The names start with P in one report and Q in the other, so a text handed out from the
        // wrong report cannot pass as right.
        ASSERT_NE(expected_a.back(), expected_b.back());
    }
    // Counted by all the threads and read after they are joined, hence atomic.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // There are 90 rows, and none of these strides shares a factor with 90, so 90 steps reach each
    // row number once, in a different order per thread. Stride 7 goes 0, 7, 14 and so on to 84,
    // then 1.
    for (std::size_t stride : {1u, 7u, 13u, 29u}) {
        // The stride is copied because the loop variable changes while the thread runs. The rest
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, stride] {
            for (std::size_t k = 0; k < 4 * rows_a.size(); ++k) {
                const std::size_t i = (k * stride) % rows_a.size();
                const bool right = k % 2 == 0 ? rows_a.find_other_parts(i) == expected_a[i]
                                              : rows_b.find_other_parts(i) == expected_b[i];
                wrong += right ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

// Covers the other two helper columns and, for each, entries that look suitable but must leave it
// blank.
TEST(HelperColumns, StockLocationsAndMissingNotes) {
    const std::string note = "Incomplete set - Missing: 2/2. Not found in stock.";
    // Carries the same note as the red entry of B, so its blank ProblemInfo shows that the status
    // counts as well as the text.
    PartFields green_with_note = entry(T("P4"), "D", "1/1", S::COMPLETE_SET);
    green_with_note.Notes = note;
    const PartEntries entries = make_entries({
        entry(T("P1"), "A", "1/3", S::COMPLETABLE_WITH_STOCK),
        stock("A", "3/3", "B-07"),
        entry(T("P2"), "A", "1/3", S::COMPLETABLE_WITH_STOCK),
        stock("A", "2/3", "A-01"),
        stock("A", "3/3", std::nullopt),
        entry(T("P3"), "A", "1/3", S::INCOMPLETE_SET),  // a surplus copy: no note
        red(T("P1"), "B", "1/2", note),
        stock("B", "2/2", "X-1"),                  // B has no COMPLETABLE_WITH_STOCK row
        red(T("P3"), "B", "1/2", "missing: 2/2"),  // the marker is case-sensitive
        entry(T("P3"), "C", "1/2", S::COMPLETABLE_WITH_STOCK),  // no stock boxes
        green_with_note,
    });
    // Stock boxes are gathered per article, so P1 and P2 show the same list for A, with N/A for
    // the box without a location. The stock box of B appears nowhere, since B has no
    // COMPLETABLE_WITH_STOCK row, and C has that status but no stock boxes, so its column stays
    // blank.
    const std::vector<std::string> expected = {
        "'P1 | A | 1/3 | COMPLETABLE_WITH_STOCK | 2/3: A-01; 3/3: B-07, N/A |  | ",
        "'P1 | B | 1/2 | INCOMPLETE_SET |  |  | " + note,
        "'P2 | A | 1/3 | COMPLETABLE_WITH_STOCK | 2/3: A-01; 3/3: B-07, N/A |  | ",
        "'P3 | A | 1/3 | INCOMPLETE_SET |  |  | ",
        "'P3 | B | 1/2 | INCOMPLETE_SET |  |  | ",
        "'P3 | C | 1/2 | COMPLETABLE_WITH_STOCK |  |  | ",
        "'P4 | D | 1/1 | COMPLETE_SET |  |  | ",
    };
    EXPECT_EQ(shown(entries), expected);
}

// Records the build's progress and asks for a stop once it reports `stop_at` units done.
class RecordingProgress final : public Progress {
  public:
    explicit RecordingProgress(std::uint64_t stop_at) : stop_at_(stop_at) {}
    void advance(std::uint64_t done, std::uint64_t total) override {
        // Stored before the limit is checked, so the report that triggers the stop is itself in
        // the list. The tests below rely on that. Once set, the stop is not taken back.
        reports.emplace_back(done, total);
        if (done >= stop_at_) {
            stop_ = true;
        }
    }
    // Threads of the build ask too.
    bool stop_requested() const override { return stop_; }

    // Pairs of done and total in the order they arrive. The vector has no lock, so advance must
    // not run on two threads at once.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;

  private:
    std::uint64_t stop_at_;
    std::atomic<bool> stop_{false};
};

// A big build starts its progress at 0, goes forward to the whole, and a stop asked for at
// any of its progress points unwinds it as a stop, with no report after the stop.
TEST(ReportRows, BuildReportsProgressFromZeroAndStopsAtEveryPoint) {
    std::vector<PartFields> fields;
    // Every fifth entry is a stock box, which leaves 16000 rows and 4000 stock boxes, enough work
    // for the build to report more than ten times.
    for (int i = 0; i < 20000; ++i) {
        const std::string article = "A" + std::to_string(i % 4000);
        fields.push_back(i % 5 == 0
                             ? stock(article, "2/3", "L")
                             : entry(T("P" + std::to_string(i % 97)), article,
                                     i % 2 == 0 ? "1/3" : "3/3", S::COMPLETE_SET_SPLIT_PALLETS));
    }
    const PartEntries entries = make_entries(fields);
    // A limit at the largest possible count keeps this first build from being stopped; its reports
    // are the points tried below.
    RecordingProgress whole(std::numeric_limits<std::uint64_t>::max());
    const ReportRows rows(entries, {}, whole);
    ASSERT_GT(whole.reports.size(), 10u);
    EXPECT_EQ(whole.reports.front().first, 0u);
    // The last report must reach the total, so a finished build does not end short of the whole.
    EXPECT_EQ(whole.reports.back().first, whole.reports.back().second);
    for (std::size_t k = 1; k < whole.reports.size(); ++k) {
        EXPECT_GE(whole.reports[k].first, whole.reports[k - 1].first);
    }

    // Builds the rows again for each value reported, from 0 up to the full total. Even a stop
    // asked for at the last report has to end in Stopped rather than in finished rows.
    for (const auto& [done, total] : whole.reports) {
        SCOPED_TRACE(done);
        RecordingProgress stop(done);
        EXPECT_THROW(ReportRows(entries, {}, stop), Stopped);
        ASSERT_FALSE(stop.reports.empty());
        // The last report is the one that reached the limit, and the loop below requires all
        // earlier ones to lie under it. Together they show that nothing was reported after the
        // stop was asked for.
        EXPECT_GE(stop.reports.back().first, done);
        for (std::size_t k = 0; k + 1 < stop.reports.size(); ++k) {
            EXPECT_LT(stop.reports[k].first, done);
        }
    }
}

// Having no rows is a valid state for ReportRows and not an error. It is create_pallet_report that
// turns such a list into a failure message.
TEST(ReportRows, OnlyStockBoxesGiveNoRows) {
    const PartEntries entries = make_entries({stock("A", "1/2", "L"), stock("A", "2/2", "L")});
    EXPECT_TRUE(ReportRows(entries).empty());
}

}  // namespace
}  // namespace yov
