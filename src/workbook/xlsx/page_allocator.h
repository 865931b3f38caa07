#pragma once

#include <cstddef>

namespace yov {

// Memory straight from the system, a whole number of pages, returned to it on release. The C
// library's allocator may keep large freed blocks for later use instead of returning them, so
// that blocks freed one by one while another structure grows would still count in full.
// Throws std::bad_alloc when the system refuses.
void* allocate_pages(std::size_t bytes);
void release_pages(void* memory, std::size_t bytes) noexcept;

// For containers whose blocks are released while the memory they are turned into grows.
template <typename T>
struct PageAllocator {
    using value_type = T;  // NOLINT(readability-identifier-naming)

    PageAllocator() = default;
    template <typename U>
    explicit PageAllocator(const PageAllocator<U>& /*other*/) {}

    T* allocate(std::size_t count) { return static_cast<T*>(allocate_pages(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept {
        release_pages(memory, count * sizeof(T));
    }

    friend bool operator==(PageAllocator /*a*/, PageAllocator /*b*/) { return true; }
};

}  // namespace yov
