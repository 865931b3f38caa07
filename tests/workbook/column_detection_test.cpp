/*
 * Checks how column headers are matched to the fixed keys of a main or stock table, both in the
 * returned map and in the printed report. The helpers build a table that has headers but no rows,
 * and run the detection with the report thrown away where only the map matters. The first tests
 * compare the report text, a table of cases then pins the matching rules, and the last test covers
 * the lower-casing by itself.
 */
#include "workbook/column_detection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace yov {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

Table table_with(std::vector<std::string> headers) {
    Table table;
    table.sheet_name = "Sheet1";
    // Gives cells one entry per header. This has to come before the move below, after which the
    // size of headers can no longer be relied on.
    table.cells.resize(headers.size());
    table.headers = std::move(headers);
    return table;
}

ColumnMap detect(const std::vector<std::string>& headers, const std::string& file_type) {
    std::ostringstream out;
    return detect_column_names(table_with(headers), file_type, out);
}

TEST(DetectColumnNames, PrintsTheColumnsAndEveryKeyInTableOrder) {
    std::ostringstream out;
    const ColumnMap map = detect_column_names(
        table_with({" Pallet No ", "Artikelnr", "RMA Box", "Omschrijving"}), "main", out);
    EXPECT_EQ(out.str(),
              "Available columns in main file:\n"
              "  1. ' Pallet No '\n"
              "  2. 'Artikelnr'\n"
              "  3. 'RMA Box'\n"
              "  4. 'Omschrijving'\n"
              "  Detected pallet -> ' Pallet No '\n"
              "  Detected artikelnr -> 'Artikelnr'\n"
              "  Detected rma_box -> 'RMA Box'\n"
              "  Could not find column for: menge\n"
              "  Could not find column for: masseinheit\n");
    // The map iterates in alphabetical key order, unlike the report, which starts with pallet.
    // Keys without a column are absent from it, and the header keeps its outer blanks.
    EXPECT_THAT(map, ElementsAre(Pair("artikelnr", "Artikelnr"), Pair("pallet", " Pallet No "),
                                 Pair("rma_box", "RMA Box")));
}

TEST(DetectColumnNames, StockTableWithNoMatchingHeader) {
    std::ostringstream out;
    // With nothing matched, the report lists the seven stock keys in their order, each as not
    // found, and the map stays empty.
    const ColumnMap map = detect_column_names(table_with({"2024", "Omschrijving"}), "stock", out);
    EXPECT_THAT(map, IsEmpty());
    EXPECT_EQ(out.str(),
              "Available columns in stock file:\n"
              "  1. '2024'\n"
              "  2. 'Omschrijving'\n"
              "  Could not find column for: artikelnr\n"
              "  Could not find column for: rma_box\n"
              "  Could not find column for: locatie\n"
              "  Could not find column for: zone\n"
              "  Could not find column for: plek\n"
              "  Could not find column for: aantal\n"
              "  Could not find column for: masseinheit\n");
}

TEST(DetectColumnNames, AnyFileTypeButMainUsesTheStockPatterns) {
    std::ostringstream out;
    const ColumnMap map =
        detect_column_names(table_with({"Pallet", "Zone", "Shelf"}), "other", out);
    EXPECT_THAT(map, ElementsAre(Pair("plek", "Shelf"), Pair("zone", "Zone")));
    // The 32 characters are the heading up to its colon; it repeats the file type as given,
    // although the stock patterns are used.
    EXPECT_EQ(out.str().substr(0, 32), "Available columns in other file:");
    // The main table knows neither zone nor plek, and stock knows no pallet.
    EXPECT_THAT(detect({"Zone", "Shelf", "Quantity"}, "main"),
                ElementsAre(Pair("menge", "Quantity")));
}

// One input with its complete result: a key that is missing from expected must stay undetected.
// The order of headers matters, since an earlier column wins.
struct DetectionCase {
    const char* name;
    std::vector<std::string> headers;
    const char* file_type;
    ColumnMap expected;
};

TEST(DetectColumnNames, MatchingRules) {
    const DetectionCase cases[] = {
        {"first match wins over a later exact match",
         {"Artikelomschrijving", "Artikelnr", "RMA"},
         "main",
         {{"artikelnr", "Artikelomschrijving"}, {"rma_box", "RMA"}}},
        {"allocation before location in stock",
         {"Artikelnr", "RMA", "Allocation", "Location"},
         "stock",
         {{"artikelnr", "Artikelnr"}, {"rma_box", "RMA"}, {"locatie", "Allocation"}}},
        {"headers that are part of a pattern",
         {"No", "Nr", "Box"},
         "main",
         {{"pallet", "No"}, {"artikelnr", "Nr"}, {"rma_box", "Box"}}},
        {"one letter A matches all main keys",
         {"A"},
         "main",
         {{"pallet", "A"},
          {"artikelnr", "A"},
          {"rma_box", "A"},
          {"menge", "A"},
          {"masseinheit", "A"}}},
        {"one letter A matches every stock key but zone and plek",
         {"A"},
         "stock",
         {{"artikelnr", "A"},
          {"rma_box", "A"},
          {"locatie", "A"},
          {"aantal", "A"},
          {"masseinheit", "A"}}},
        {"rma inside a word before the RMA column",
         {"Pallet", "Artikel", "Format", "RMA Box"},
         "main",
         {{"pallet", "Pallet"}, {"artikelnr", "Artikel"}, {"rma_box", "Format"}}},
        {"information and firma contain rma",
         {"Information", "Firma"},
         "main",
         {{"rma_box", "Information"}}},
        {"firma alone", {"Firma"}, "stock", {{"rma_box", "Firma"}}},
        {"white-space-only header first takes every key",
         {" \xC2\xA0", "Pallet", "Artikelnr"},
         "main",
         {{"pallet", " \xC2\xA0"},
          {"artikelnr", " \xC2\xA0"},
          {"rma_box", " \xC2\xA0"},
          {"menge", " \xC2\xA0"},
          {"masseinheit", " \xC2\xA0"}}},
        {"white-space-only header takes the keys whose other columns stand after it",
         {"Pallet", "\t", "Artikelnr"},
         "main",
         {{"pallet", "Pallet"},
          {"artikelnr", "\t"},
          {"rma_box", "\t"},
          {"menge", "\t"},
          {"masseinheit", "\t"}}},
        {"one column serves two keys",
         {"Artikel RMA", "Pallet"},
         "main",
         {{"pallet", "Pallet"}, {"artikelnr", "Artikel RMA"}, {"rma_box", "Artikel RMA"}}},
        {"numbers never match", {"2024", "7.5", "1900-01-01 00:00:00"}, "stock", {}},
        {"a full stop is part of artikelnr., an underscore of rma_box",
         {".", "_"},
         "main",
         {{"artikelnr", "."}, {"rma_box", "_"}}},
        {"case and special capitals are ignored",
         {"PALLET",
          "ARTI\xE2\x84\xAA"
          "EL",
          "R\xC4\xB0"
          "MA"},
         "main",
         {{"pallet", "PALLET"},
          {"artikelnr",
           "ARTI\xE2\x84\xAA"
           "EL"}}},
        {"stock quantity and unit",
         {"Menge", "Masseinheit", "Locatie", "Plek"},
         "stock",
         {{"aantal", "Menge"},
          {"masseinheit", "Masseinheit"},
          {"locatie", "Locatie"},
          {"plek", "Plek"}}},
        {"a header longer than any pattern must hold it",
         {"Pallets on hold", "Palle", "rma-box"},
         "main",
         {{"pallet", "Pallets on hold"}, {"rma_box", "rma-box"}}},
        {"no headers", {}, "main", {}},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and the name tells which one
    // failed. Whole maps are compared, so a surplus key fails as well.
    for (const DetectionCase& c : cases) {
        EXPECT_EQ(detect(c.headers, c.file_type), c.expected) << c.name;
    }
}

TEST(LowerForMatching, AsciiAndTheTwoLettersThatLowerToAscii) {
    EXPECT_EQ(lower_for_matching("Pallet NO_1.x"), "pallet no_1.x");
    // The two bytes of U+0130 become the single letter i, so the result can be shorter than the
    // input: five bytes go in and four come out.
    EXPECT_EQ(lower_for_matching("\xC4\xB0"
                                 "NFO"),
              "info");  // U+0130
    // The literal is split because a hex escape takes in all hex digits that follow it; unsplit,
    // the E of EL would become part of the escape.
    EXPECT_EQ(lower_for_matching("ARTI\xE2\x84\xAA"
                                 "EL"),
              "artikel");  // U+212A
    // Other letters beyond ASCII keep their bytes, while the ASCII letters after them are still
    // lowered.
    EXPECT_EQ(lower_for_matching("\xC3\x84"
                                 "NDERUNG"),
              "\xC3\x84"
              "nderung");                                           // Ä stays
    // The dotless i differs from U+0130 only in its second byte, so both bytes must be compared.
    // The final C4 has no byte after it and has to come back unchanged.
    EXPECT_EQ(lower_for_matching("\xC4\xB1\xC4"), "\xC4\xB1\xC4");  // dotless i, cut sequence
    EXPECT_EQ(lower_for_matching(""), "");
}

}  // namespace
}  // namespace yov
