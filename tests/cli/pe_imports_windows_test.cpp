// The programs need no DLL beyond Windows' own: what their PE import tables name. The window
// program is one of the GUI subsystem, with its manifest inside.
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

// Where the optional header of a PE32+ image begins; 0 for no PE32+.
std::size_t optional_header(const std::string& image) {
    const auto pe = at<std::uint32_t>(image, 0x3C);
    if (image.compare(0, 2, "MZ") != 0 || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
        return 0;
    const std::size_t optional = pe + 4 + 20;
    return at<std::uint16_t>(image, optional) == 0x20B ? optional : 0;
}

// The DLL names of the import directory of a PE32+ image, lower-cased; empty for no PE32+.
std::vector<std::string> imported_dlls(const std::string& image) {
    const std::size_t optional = optional_header(image);
    if (optional == 0)
        return {};
    const std::size_t coff = optional - 20;
    const auto sections = at<std::uint16_t>(image, coff + 2);
    const auto optional_size = at<std::uint16_t>(image, coff + 16);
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

// DLLs every Windows from 7 on has in its system folder; zlib1.dll, libstdc++-6.dll or
// libwinpthread-1.dll among the imports would make a clean machine refuse to start a program.
const std::set<std::string> batch_tool_dlls{"kernel32.dll", "user32.dll",  "shell32.dll",
                                            "advapi32.dll", "msvcrt.dll",  "bcrypt.dll",
                                            "ole32.dll",    "shlwapi.dll", "ntdll.dll"};

void expect_only_system_dlls(const std::string& program, const std::set<std::string>& system) {
    const std::vector<std::string> dlls = imported_dlls(test::read_all(program));
    ASSERT_THAT(dlls, ::testing::Contains("kernel32.dll")) << "no import table read";
    for (const std::string& dll : dlls)
        EXPECT_TRUE(system.contains(dll)) << program << ": " << dll << " is no DLL of Windows";
}

// Subsystem of a PE32+ image: 2 for a window program, 3 for a console one.
int subsystem(const std::string& image) {
    const std::size_t optional = optional_header(image);
    return optional == 0 ? 0 : at<std::uint16_t>(image, optional + 68);
}

TEST(PeImports, TheProgramImportsOnlyWindowsOwnDlls) {
    expect_only_system_dlls(YOV_ANALYZE, batch_tool_dlls);
}

#ifdef PALLETVIEW
TEST(PeImports, TheWindowProgramImportsOnlyWindowsOwnDlls) {
    // What Qt calls on top: graphics, fonts, input methods, themes, the shell's scaling. The
    // api-ms-win-* sets and shcore.dll are there from Windows 8.1 on.
    std::set<std::string> system = batch_tool_dlls;
    system.insert({"authz.dll",
                   "comdlg32.dll",
                   "d3d11.dll",
                   "d3d9.dll",
                   "dwmapi.dll",
                   "dwrite.dll",
                   "dxgi.dll",
                   "gdi32.dll",
                   "imm32.dll",
                   "netapi32.dll",
                   "oleaut32.dll",
                   "shcore.dll",
                   "userenv.dll",
                   "uxtheme.dll",
                   "version.dll",
                   "winmm.dll",
                   "ws2_32.dll",
                   "wtsapi32.dll",
                   "api-ms-win-core-synch-l1-2-0.dll",
                   "api-ms-win-core-winrt-l1-1-0.dll",
                   "api-ms-win-core-winrt-string-l1-1-0.dll"});
    expect_only_system_dlls(PALLETVIEW, system);
}

TEST(PeImports, TheWindowProgramOpensNoConsoleAndDeclaresItsDpiAwareness) {
    const std::string image = test::read_all(PALLETVIEW);
    EXPECT_EQ(subsystem(image), 2);
    EXPECT_EQ(subsystem(test::read_all(YOV_ANALYZE)), 3);
    // The manifest is kept in the file as the text it is.
    for (const char* setting :
         {"<dpiAwareness", ">PerMonitorV2<", ">UTF-8<", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
          "Microsoft.Windows.Common-Controls"})
        EXPECT_NE(image.find(setting), std::string::npos) << setting;
}
#endif

}  // namespace
}  // namespace yov
