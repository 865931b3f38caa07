#pragma once

#include <cstddef>
#include <limits>
#include <numeric>
#include <vector>

namespace yov {

// The bucket of a value that goes in no bucket.
inline constexpr std::size_t kNoBucket = std::numeric_limits<std::size_t>::max();

// Values 0 .. n-1 grouped into buckets, each bucket in ascending order of value.
struct Buckets {
    std::vector<std::size_t> start;  // bucket b holds items[start[b] .. start[b + 1])
    std::vector<std::size_t> items;

    std::size_t size(std::size_t b) const { return start[b + 1] - start[b]; }
    std::size_t at(std::size_t b, std::size_t i) const { return items[start[b] + i]; }
};

// Distributes the values 0 .. value_count-1 into bucket_count buckets by bucket_of(value), a
// stable counting sort in linear time; values whose bucket is kNoBucket are left out.
template <typename BucketOf>
Buckets bucket_sort(std::size_t value_count, std::size_t bucket_count, BucketOf bucket_of) {
    Buckets buckets;
    buckets.start.assign(bucket_count + 1, 0);
    for (std::size_t v = 0; v < value_count; ++v) {
        const std::size_t b = bucket_of(v);
        if (b != kNoBucket)
            ++buckets.start[b + 1];
    }
    std::partial_sum(buckets.start.begin(), buckets.start.end(), buckets.start.begin());
    buckets.items.resize(buckets.start.back());
    std::vector<std::size_t> next(buckets.start.begin(), buckets.start.end() - 1);
    for (std::size_t v = 0; v < value_count; ++v) {
        const std::size_t b = bucket_of(v);
        if (b != kNoBucket)
            buckets.items[next[b]++] = v;
    }
    return buckets;
}

}  // namespace yov
