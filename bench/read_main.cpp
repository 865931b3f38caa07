// yov-bench-read: reads a workbook (or a CSV export) into a table and prints its size, nothing
// more, so that timing the program times the reader.

#include <exception>
#include <iostream>

#include "error.h"
#include "xlsx_reader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: yov-bench-read FILE.xlsx|FILE.csv\n";
        return 2;
    }
    try {
        const yov::Table table = yov::read_excel_file(argv[1]);
        std::cout << table.row_count() << " rows, " << table.column_count() << " columns\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
