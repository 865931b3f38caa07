#include "app/platform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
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

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// Resident kilobytes of this process.
long resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

std::unique_ptr<char[]> touched_block(std::size_t bytes) {
    auto block = std::make_unique<char[]>(bytes);
    for (std::size_t at = 0; at < bytes; at += 4096) {
        block[at] = 1;
    }
    return block;
}

// A stage frees a large vector, the next takes many blocks of a few megabytes and frees them
// while a small block taken after them lives on: their room must leave the process.
TEST(Platform, FreedLargeBlocksLeaveTheProcess) {
    return_large_blocks_when_freed();
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    touched_block(16 * kMiB).reset();
    const long before = resident_kb();
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 24; ++i) {
        blocks.push_back(touched_block(2 * kMiB));
    }
    blocks.push_back(std::make_unique<char[]>(64));
    blocks.erase(blocks.begin(), blocks.end() - 1);
    EXPECT_LT(resident_kb() - before, 8 * 1024);
}

#endif

}  // namespace
}  // namespace yov
