/*
 * Checks, over a table of byte strings, how many leading bytes complete_utf8_prefix lets through
 * when a multi-byte character may be cut off at the end.
 */
#include "app/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yov {
namespace {

TEST(Platform, ConsoleTextWaitsOnlyForTheBytesOfAnUnfinishedCharacter) {
    const std::string hourglass = "\xE2\x8F\xB3";    // three bytes
    const std::string package = "\xF0\x9F\x93\xA6";  // four bytes
    struct Case {
        std::string bytes;
        std::size_t shown;
    };
    // In the "ab\xF0\x9F\x93" case the lead byte announces four bytes and three are there, so only
    // 2 are shown.
    const std::vector<Case> cases{
        {"", 0},          {"abc\n", 4},          {"Z\xC3\xBC", 3},
        {"Z\xC3", 1},     {hourglass + " x", 5}, {hourglass.substr(0, 1), 0},
        {"a\xE2\x8F", 1}, {package, 4},          {"ab\xF0\x9F\x93", 2},
        {"\x80\x80", 2},  // no character to wait for: shown as it is
        {"a\xFF", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(complete_utf8_prefix(c.bytes), c.shown) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace yov
