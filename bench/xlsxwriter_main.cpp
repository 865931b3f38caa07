// yov-bench-xlsxwriter: the bare libxlsxwriter loop that any report of N rows pays: N rows of
// seven cells, every cell filled, in constant-memory mode.

#include <xlsxwriter.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

// Writes one header row and then the asked number of made-up rows, cycling through five fills and
// status texts, so the cost measured is that of the library and not of any analysis. Four cells of
// a row hold texts and three are blank but filled. The first error stops the loop, and the
// workbook is closed in either case before the exit code is chosen.
int main(int argc, char** argv) {
    std::uint32_t rows = 0;
    if (argc != 3 ||
        std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), rows).ec !=
            std::errc()) {
        std::cerr << "usage: yov-bench-xlsxwriter ROWS OUT.xlsx\n";
        return 2;
    }
    lxw_workbook_options options{};
    // In this mode a row is written out once a later one begins, so rows must come in rising order
    // and be finished before the next.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(argv[2], &options);
    if (workbook == nullptr) {
        std::cerr << "cannot create " << argv[2] << "\n";
        return 1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "PalletView");
    const std::array<std::uint32_t, 5> colors = {0x90EE90, 0xFFFF00, 0xFFA500, 0xFF6B6B, 0xFFFFFF};
    const std::array<const char*, 5> statuses = {"COMPLETE_SET", "COMPLETE_SET_SPLIT_PALLETS",
                                                 "COMPLETABLE_WITH_STOCK", "INCOMPLETE_SET",
                                                 "SINGLE_PART"};
    // Made once and shared by all rows; the workbook owns them and frees them on closing.
    std::array<lxw_format*, 5> fills{};
    for (std::size_t i = 0; i < fills.size(); ++i) {
        fills[i] = workbook_add_format(workbook);
        format_set_pattern(fills[i], LXW_PATTERN_SOLID);
        format_set_fg_color(fills[i], colors[i]);
        format_set_bg_color(fills[i], colors[i]);
    }
    const std::array<const char*, 7> headers = {
        "Pallet", "Artikelnr", "RMABox", "Status", "GetFromStock", "FindOtherParts", "ProblemInfo"};
    for (lxw_col_t c = 0; c < headers.size(); ++c)
        worksheet_write_string(sheet, 0, c, headers[c], nullptr);
    char pallet[16];
    char article[16];
    char box[16];
    lxw_error error = LXW_NO_ERROR;
    for (std::uint32_t r = 0; r < rows && error == LXW_NO_ERROR; ++r) {
        // Picks both fill and status text, so colour and status stay paired.
        const std::size_t kind = r % fills.size();
        lxw_format* fill = fills[kind];
        const lxw_row_t row = r + 1;
        // Forty rows share a pallet and four an article: r = 41 gives P-000001, A-0000010 and box
        // 2/4.
        std::snprintf(pallet, sizeof pallet, "P-%06u", r / 40);
        std::snprintf(article, sizeof article, "A-%07u", r / 4);
        std::snprintf(box, sizeof box, "%u/4", 1 + r % 4);
        error = worksheet_write_string(sheet, row, 0, pallet, fill);
        if (error == LXW_NO_ERROR)
            error = worksheet_write_string(sheet, row, 1, article, fill);
        if (error == LXW_NO_ERROR)
            error = worksheet_write_string(sheet, row, 2, box, fill);
        if (error == LXW_NO_ERROR)
            error = worksheet_write_string(sheet, row, 3, statuses[kind], fill);
        for (lxw_col_t c = 4; c < 7 && error == LXW_NO_ERROR; ++c) {
            // A blank cell is stored only because it has a format; without one the library skips
            // it.
            error = worksheet_write_blank(sheet, row, c, fill);
        }
    }
    // Closing writes the file and frees the workbook, so it also follows a failed write; the
    // earlier error is the one reported.
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        std::cerr << "yov-bench-xlsxwriter: " << lxw_strerror(error) << "\n";
        return 1;
    }
    return 0;
}
