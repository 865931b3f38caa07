#include "analysis/parallel_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace yov {
namespace {

// Counts the sort's looks for a stop and asks for one from the look numbered stop_at on.
class StopAtLook final : public Progress {
  public:
    explicit StopAtLook(int stop_at) : stop_at_(stop_at) {}
    void advance(std::uint64_t, std::uint64_t) override {}
    bool stop_requested() const override { return ++looks >= stop_at_; }
    mutable std::atomic<int> looks{0};

  private:
    int stop_at_;
};

std::vector<std::uint64_t> shuffled(std::size_t n) {
    std::mt19937_64 random(n);
    std::vector<std::uint64_t> items(n);
    for (std::uint64_t& item : items)
        item = random() % (n / 2 + 1);  // with repeats
    return items;
}

TEST(ParallelSort, SortsAsStdSortDoesAndLooksForAStopAfterEveryStep) {
    // An input sorted on the calling thread is one step; one split into pieces on a machine of
    // several cores looks after the pieces' sorts and after each round of merges.
    const int split_looks = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    const struct {
        std::size_t items;
        int looks_at_least;
    } cases[] = {{1000, 1}, {std::size_t{1} << 19, split_looks}};
    for (const auto& [n, looks_at_least] : cases) {
        std::vector<std::uint64_t> expected = shuffled(n);
        std::sort(expected.begin(), expected.end());
        std::vector<std::uint64_t> items = shuffled(n);
        StopAtLook never(1 << 30);
        parallel_sort(items, std::less<>(), never);
        EXPECT_EQ(items, expected) << n << " items";
        ASSERT_GE(never.looks.load(), looks_at_least) << n << " items";
        // A stop that comes at any of its looks, the last one too, is a stop.
        for (int look = 1; look <= never.looks.load(); ++look) {
            std::vector<std::uint64_t> again = shuffled(n);
            StopAtLook stop(look);
            EXPECT_THROW(parallel_sort(again, std::less<>(), stop), Stopped)
                << n << " items, stop at look " << look;
            EXPECT_EQ(stop.looks.load(), look) << n << " items";
        }
    }
}

}  // namespace
}  // namespace yov
