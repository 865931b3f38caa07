// Writes the sample workbooks inventory.xlsx and stock_pile.xlsx into the folder given as the
// one argument. The data is fixed, so the files only change when this program does.
#include <xlsxwriter.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace {

// A cell of a sample sheet: nothing, a number or a text.
using cell = std::variant<std::monostate, double, std::string>;
using row = std::vector<cell>;

struct sheet {
    std::string name;
    std::vector<std::string> headers;
    std::vector<row> rows;
};

// Pallets are texts (P-01) or numbers (101), as warehouses label them; article 7200 is a
// number in both workbooks.
const sheet kInventory{
    "Inventory",
    {"Pallet", "Artikelnr", "RMA Box", "Menge", "Masseinheit"},
    {
        // Single parts: WHITE.
        {"P-01", "10-2001", "1/1", 1.0, "ST"},
        {101.0, "10-2002", "1/1", 2.0, "ST"},
        {"P-02", "10-2003", "1/1", 1.0, "ST"},
        {"P-03", "10-2001", "1/1", 1.0, "ST"},
        // Complete sets on one pallet: GREEN; pallet P-04 holds two sets of 20-3300.
        {"P-01", "20-3100", "1/3", 1.0, "ST"},
        {"P-01", "20-3100", "2/3", 1.0, "ST"},
        {"P-01", "20-3100", "3/3", 1.0, "ST"},
        {101.0, "20-3200", "1/2", 1.0, "ST"},
        {101.0, "20-3200", "2/2", 1.0, "ST"},
        {"P-04", "20-3300", "1/2", 1.0, "ST"},
        {"P-04", "20-3300", "2/2", 1.0, "ST"},
        {"P-04", "20-3300", "1/2", 1.0, "ST"},
        {"P-04", "20-3300", "2/2", 1.0, "ST"},
        // Complete sets across pallets: YELLOW.
        {"P-01", "30-4100", "1/2", 1.0, "ST"},
        {"P-02", "30-4100", "2/2", 1.0, "ST"},
        {"P-02", "30-4200", "1/3", 1.0, "ST"},
        {"P-03", "30-4200", "2/3", 1.0, "ST"},
        {102.0, "30-4200", "3/3", 1.0, "ST"},
        // One set on P-03 (GREEN), one across P-01 and P-02 (YELLOW), a spare 1/3 (RED).
        {"P-03", "40-5100", "1/3", 1.0, "ST"},
        {"P-01", "40-5100", "1/3", 1.0, "ST"},
        {"P-03", "40-5100", "2/3", 1.0, "ST"},
        {"P-01", "40-5100", "2/3", 1.0, "ST"},
        {"P-03", "40-5100", "3/3", 1.0, "ST"},
        {"P-02", "40-5100", "3/3", 1.0, "ST"},
        {"P-04", "40-5100", "1/3", 1.0, "ST"},
        // Incomplete sets: RED. The stock pile holds 1/3 of 50-6200, but 3/3 is nowhere.
        {"P-01", "50-6100", "1/4", 1.0, "ST"},
        {"P-02", "50-6100", "3/4", 1.0, "ST"},
        {102.0, "50-6200", "2/3", 1.0, "ST"},
        // Completable from the stock pile: ORANGE.
        {"P-02", "60-7100", "1/3", 1.0, "ST"},
        {"P-02", "60-7100", "2/3", 1.0, "ST"},
        {101.0, 7200.0, "1/2", 1.0, "ST"},
        {"P-03", "60-7300", "2/4", 1.0, "ST"},
        {"P-04", "60-7300", "2/4", 1.0, "ST"},
        // A twelve-box set across three pallets: YELLOW, boxes listed 10/12 before 2/12.
        {"P-05", "70-8800", "1/12", 1.0, "ST"},
        {"P-05", "70-8800", "2/12", 1.0, "ST"},
        {"P-05", "70-8800", "3/12", 1.0, "ST"},
        {"P-05", "70-8800", "4/12", 1.0, "ST"},
        {103.0, "70-8800", "5/12", 1.0, "ST"},
        {103.0, "70-8800", "6/12", 1.0, "ST"},
        {103.0, "70-8800", "7/12", 1.0, "ST"},
        {103.0, "70-8800", "8/12", 1.0, "ST"},
        {"P-06", "70-8800", "9/12", 1.0, "ST"},
        {"P-06", "70-8800", "10/12", 1.0, "ST"},
        {"P-06", "70-8800", "11/12", 1.0, "ST"},
        {"P-06", "70-8800", "12/12", 1.0, "ST"},
        // A box label that is no RMA box: the row is left out of the report.
        {"P-01", "90-0001", "1-2", 1.0, "ST"},
    },
};

const sheet kStock{
    "Stock",
    {"Artikelnr", "RMA Box", "Locatie", "Zone", "Plek", "Aantal"},
    {
        {"60-7100", "3/3", "A-01", "A", "01", 1.0},
        {7200.0, "2/2", "B-07", "B", "07", 1.0},
        {"60-7300", "1/4", "C-03", "C", "03", 1.0},
        {"60-7300", "3/4", "C-04", "C", "04", 1.0},
        {"60-7300", "4/4", {}, "C", {}, 1.0},
        {"50-6200", "1/3", "D-02", "D", "02", 1.0},
        // Complete in the inventory already, so the stock pile is not asked.
        {"20-3100", "1/3", "E-11", "E", "11", 1.0},
        {"80-9900", "1/1", "E-12", "E", "12", 3.0},
    },
};

bool write_sheet(const std::string& path, const sheet& s) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (workbook == nullptr) {
        std::fprintf(stderr, "Cannot create %s\n", path.c_str());
        return false;
    }
    // A fixed creation time keeps the files byte for byte the same from one run to the next.
    lxw_doc_properties properties{};
    properties.created = 1735689600;  // 2025-01-01 00:00:00 UTC
    workbook_set_properties(workbook, &properties);
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, s.name.c_str());
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    for (std::size_t c = 0; c < s.headers.size(); ++c) {
        worksheet_write_string(worksheet, 0, static_cast<lxw_col_t>(c), s.headers[c].c_str(), bold);
        worksheet_set_column(worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), 14,
                             nullptr);
    }
    for (std::size_t r = 0; r < s.rows.size(); ++r) {
        const auto sheet_row = static_cast<lxw_row_t>(r + 1);
        for (std::size_t c = 0; c < s.rows[r].size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const cell& value = s.rows[r][c];
            if (const auto* number = std::get_if<double>(&value)) {
                worksheet_write_number(worksheet, sheet_row, col, *number, nullptr);
            } else if (const auto* text = std::get_if<std::string>(&value)) {
                worksheet_write_string(worksheet, sheet_row, col, text->c_str(), nullptr);
            }
        }
    }
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        std::fprintf(stderr, "Cannot write %s: %s\n", path.c_str(), lxw_strerror(error));
        return false;
    }
    std::printf("Wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make-examples FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = write_sheet(folder + "/inventory.xlsx", kInventory) &&
                    write_sheet(folder + "/stock_pile.xlsx", kStock);
    return ok ? 0 : 1;
}
