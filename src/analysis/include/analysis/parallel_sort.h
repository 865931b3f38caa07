#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <thread>
#include <vector>

#include "workbook/progress.h"

namespace yov {

// Sorts items by less, as std::sort does, on up to as many threads as the machine has cores:
// pieces sorted apart, then merged pairwise. Small inputs stay on the calling thread. The
// order of items that compare equal is unspecified, as with std::sort. Looks for a stop
// after each of its steps (the pieces' sorts, each round of merges: some tens of milliseconds
// for a million items) and throws Stopped when progress asks for one.
template <typename T, typename Less>
void parallel_sort(std::vector<T>& items, Less less, const Progress& progress) {
    constexpr std::size_t kSmallest = std::size_t{1} << 16;  // items per thread at least
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t pieces = 1;
    while (pieces * 2 <= cores && items.size() / (pieces * 2) >= kSmallest)
        pieces *= 2;
    if (pieces == 1) {
        std::sort(items.begin(), items.end(), less);
        check_stop(progress);
        return;
    }
    std::vector<std::size_t> bounds(pieces + 1);
    for (std::size_t p = 0; p <= pieces; ++p)
        bounds[p] = items.size() * p / pieces;
    const auto at = [&](std::vector<T>& v, std::size_t p) {
        return v.begin() + static_cast<std::ptrdiff_t>(bounds[p]);
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t p = 0; p < pieces; ++p)
            threads.emplace_back([&, p] { std::sort(at(items, p), at(items, p + 1), less); });
    }
    check_stop(progress);
    std::vector<T> merged(items.size());
    for (std::size_t width = 1; width < pieces; width *= 2) {
        {
            std::vector<std::jthread> threads;
            for (std::size_t p = 0; p < pieces; p += 2 * width) {
                threads.emplace_back([&, p] {
                    std::merge(std::make_move_iterator(at(items, p)),
                               std::make_move_iterator(at(items, p + width)),
                               std::make_move_iterator(at(items, p + width)),
                               std::make_move_iterator(at(items, p + 2 * width)), at(merged, p),
                               less);
                });
            }
        }
        items.swap(merged);
        check_stop(progress);
    }
}

template <typename T, typename Less>
void parallel_sort(std::vector<T>& items, Less less) {
    parallel_sort(items, less, no_progress());
}

}  // namespace yov
