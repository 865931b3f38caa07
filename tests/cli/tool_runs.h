#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

// Helpers for tests that run the batch tool as a program.
namespace yov::test {

inline std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

inline std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// prefix followed by the number; appended, since GCC 12 warns falsely (-Wrestrict) on
// "text" + std::to_string(n).
inline std::string numbered(std::string prefix, long number) {
    prefix += std::to_string(number);
    return prefix;
}

// Whether a report being written (a temporary ".~" file) is in the folder.
inline bool has_temporary_file(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().starts_with(".~"))
            return true;
    }
    return false;
}

// A small inventory as path: a set of two boxes over pallets P1 and P2 and a single part.
inline void write_split_set_inventory(const std::string& path) {
    write_xlsx(path, {{T("Pallet"), T("Artikelnr"), T("RMA Box")},
                      {T("P1"), T("A"), T("1/2")},
                      {T("P2"), T("A"), T("2/2")},
                      {T("P2"), T("C"), T("1/1")}});
}

}  // namespace yov::test
