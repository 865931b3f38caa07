// The batch tool's program needs no DLL beyond Windows' own: what its PE import table names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tool_runs.h"

namespace yov {
namespace {

template <typename T>
T at(const std::string& image, std::size_t offset) {
    T value{};
    if (offset + sizeof(T) <= image.size())
        std::memcpy(&value, image.data() + offset, sizeof(T));
    return value;
}

// The DLL names of the import directory of a PE32+ image, lower-cased; empty for no PE32+.
std::vector<std::string> imported_dlls(const std::string& image) {
    const auto pe = at<std::uint32_t>(image, 0x3C);
    if (image.compare(0, 2, "MZ") != 0 || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
        return {};
    const std::size_t coff = pe + 4;
    const auto sections = at<std::uint16_t>(image, coff + 2);
    const auto optional_size = at<std::uint16_t>(image, coff + 16);
    const std::size_t optional = coff + 20;
    if (at<std::uint16_t>(image, optional) != 0x20B)
        return {};
    // Data directory 1 of PE32+ (after 112 bytes of fields): the import table.
    const auto imports = at<std::uint32_t>(image, optional + 112 + 8);
    const std::size_t section_table = optional + optional_size;
    const auto file_offset = [&](std::uint32_t rva) -> std::size_t {
        for (std::uint16_t s = 0; s < sections; ++s) {
            const std::size_t header = section_table + 40u * s;
            const auto address = at<std::uint32_t>(image, header + 12);
            const auto size = at<std::uint32_t>(image, header + 16);
            if (rva >= address && rva < address + size)
                return at<std::uint32_t>(image, header + 20) + (rva - address);
        }
        return image.size();
    };
    std::vector<std::string> names;
    // Descriptors of 20 bytes, the last one all zero; the DLL's name RVA at 12.
    for (std::size_t d = file_offset(imports); d + 20 <= image.size(); d += 20) {
        const auto name = at<std::uint32_t>(image, d + 12);
        if (name == 0)
            break;
        std::string dll(image.c_str() + std::min(file_offset(name), image.size()));
        std::transform(dll.begin(), dll.end(), dll.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        names.push_back(dll);
    }
    return names;
}

TEST(PeImports, TheProgramImportsOnlyWindowsOwnDlls) {
    // DLLs every Windows from 7 on has in its system folder; zlib1.dll, libstdc++-6.dll or
    // libwinpthread-1.dll among the imports would make a clean machine refuse to start it.
    const std::set<std::string> system{"kernel32.dll", "user32.dll",  "shell32.dll",
                                       "advapi32.dll", "msvcrt.dll",  "bcrypt.dll",
                                       "ole32.dll",    "shlwapi.dll", "ntdll.dll"};
    const std::vector<std::string> dlls = imported_dlls(test::read_all(YOV_ANALYZE));
    ASSERT_THAT(dlls, ::testing::Contains("kernel32.dll")) << "no import table read";
    for (const std::string& dll : dlls)
        EXPECT_TRUE(system.contains(dll)) << dll << " is no DLL of Windows itself";
}

}  // namespace
}  // namespace yov
