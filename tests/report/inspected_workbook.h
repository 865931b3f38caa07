#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "strict_zip.h"

// What tests/tools/inspect_xlsx.py (openpyxl, an independent reader) sees in a written report,
// whose zip layout is first held to the strict readers' checks (strict_zip.h).
namespace yov::test {

struct InspectedCell {
    std::string type;   // "n", "s", "b", "d" or "empty"
    std::string value;  // as JSON: "\"P1\"", "7", "true", "null", "\"2024-01-31T12:00:00\""
    std::string pattern, fg, bg;  // "-" without a fill
    std::string format;
    bool bold = false;
};

struct InspectedWorkbook {
    bool ok = false;
    std::vector<std::string> sheets;
    std::string active;  // the name of the active sheet
    std::string freeze, autofilter;
    std::map<std::string, double> widths;        // by column letter
    std::map<std::string, InspectedCell> cells;  // by reference ("A1")
    int max_row = 0;

    const InspectedCell& at(const std::string& ref) const {
        static const InspectedCell missing{"missing", "", "-", "-", "-", "", false};
        const auto it = cells.find(ref);
        return it == cells.end() ? missing : it->second;
    }
};

inline std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t')) {
        parts.push_back(part);
    }
    return parts;
}

#ifndef _WIN32
// python3 with openpyxl is a Linux program here: the Windows suite has no inspect_xlsx.
// The first sheet, or the one named by sheet, with the workbook's sheet list.
inline InspectedWorkbook inspect_xlsx(const std::string& path, const std::string& sheet = "") {
    expect_strict_zip(path);
    InspectedWorkbook book;
    std::string command = std::string("python3 '") + YOV_SOURCE_DIR +
                          "/tests/tools/inspect_xlsx.py' '" + path + "' --tsv";
    if (!sheet.empty()) {
        command += " --sheet '" + sheet + "'";
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return book;
    }
    std::string output;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    book.ok = status == 0;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto parts = split_tabs(line);
        if (parts.empty()) {
            continue;
        }
        if (parts[0] == "sheets") {
            book.sheets.assign(parts.begin() + 1, parts.end());
        } else if (parts[0] == "active" && parts.size() == 2) {
            book.active = parts[1];
        } else if (parts[0] == "freeze" && parts.size() == 2) {
            book.freeze = parts[1];
        } else if (parts[0] == "autofilter" && parts.size() == 2) {
            book.autofilter = parts[1];
        } else if (parts[0] == "width" && parts.size() == 3) {
            book.widths[parts[1]] = std::stod(parts[2]);
        } else if (parts[0] == "cell" && parts.size() == 9) {
            book.cells[parts[1]] = {parts[2], parts[3], parts[4],       parts[5],
                                    parts[6], parts[7], parts[8] == "1"};
            book.max_row = std::max(book.max_row, std::stoi(parts[1].substr(1)));
        }
    }
    return book;
}
#endif

}  // namespace yov::test
