// yov-bench-read: reads a workbook (or a CSV export) into a table and prints its size, nothing
// more, so that timing the program times the reader. --expat reads a workbook's worksheet with
// expat alone, the parser the tokenizer stands in front of.

#include <exception>
#include <iostream>

#include <string_view>

#include "sheet_parser.h"
#include "workbook/error.h"
#include "workbook/xlsx_reader.h"

int main(int argc, char** argv) {
    const bool expat = argc == 3 && std::string_view(argv[1]) == "--expat";
    if (argc != 2 && !expat) {
        std::cerr << "usage: yov-bench-read [--expat] FILE.xlsx|FILE.csv\n";
        return 2;
    }
    if (expat)
        yov::set_sheet_parser(yov::SheetParser::expat);
    try {
        const yov::Table table = yov::read_excel_file(argv[argc - 1]);
        std::cout << table.row_count() << " rows, " << table.column_count() << " columns\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
