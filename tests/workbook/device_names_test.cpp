/*
 * Checks which paths is_windows_device_name takes for reserved device names, with one list that
 * must match and one of near misses that must not.
 */
#include "workbook/device_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yov {
namespace {

TEST(DeviceNames, ReservedNamesInAnyCaseFolderOrExtensionAndNothingElse) {
    // Only the last path component counts, up to its first dot: NUL.tar.gz is tested as NUL. A
    // trailing space or colon does not hide the name.
    const std::vector<std::string> devices{"NUL",       "nul",    "Nul.xlsx",      "NUL.tar.gz",
                                           "NUL ",      "CON:",   "C:\\temp\\CON", "dir/prn.csv",
                                           "aux",       "CONIN$", "conout$.txt",   "COM1",
                                           "com9.xlsx", "LPT1",   "lpt9.txt",      "..\\LPT5"};
    for (const std::string& path : devices)
        EXPECT_TRUE(is_windows_device_name(path)) << path;
    // COM and LPT need exactly one digit from 1 to 9. A reserved word as folder or extension is
    // harmless, and a path ending in a separator has no last component to test.
    const std::vector<std::string> files{"",
                                         "NULL",
                                         "nul_list.xlsx",
                                         "CONSOLE.xlsx",
                                         "COM10",
                                         "COM0",
                                         "LPT",
                                         "COMX",
                                         "xNUL",
                                         "NUL/inventory.xlsx",
                                         "a.nul",
                                         "Lager.CON",
                                         "C:\\temp\\export\\"};
    for (const std::string& path : files)
        EXPECT_FALSE(is_windows_device_name(path)) << path;
}

}  // namespace
}  // namespace yov
