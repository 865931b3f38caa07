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
// stable counting sort in linear time; values whose bucket is kNoBucket are left out. Reuses
// the room that out already holds.
template <typename BucketOf>
void bucket_sort(Buckets& out, std::size_t value_count, std::size_t bucket_count,
                 BucketOf bucket_of) {
    // Counting into start[b + 2] makes start[b + 1] the next free place of bucket b once summed;
    // filling then moves it to the end of bucket b, which is where bucket b + 1 starts.
    out.start.assign(bucket_count + 2, 0);
    for (std::size_t v = 0; v < value_count; ++v) {
        const std::size_t b = bucket_of(v);
        if (b != kNoBucket)
            ++out.start[b + 2];
    }
    std::partial_sum(out.start.begin(), out.start.end(), out.start.begin());
    out.items.resize(out.start.back());
    for (std::size_t v = 0; v < value_count; ++v) {
        const std::size_t b = bucket_of(v);
        if (b != kNoBucket)
            out.items[out.start[b + 1]++] = v;
    }
    out.start.pop_back();
}

template <typename BucketOf>
Buckets bucket_sort(std::size_t value_count, std::size_t bucket_count, BucketOf bucket_of) {
    Buckets buckets;
    bucket_sort(buckets, value_count, bucket_count, bucket_of);
    return buckets;
}

}  // namespace yov
