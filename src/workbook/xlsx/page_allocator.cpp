/*
 * Maps fresh read-write pages for each request and unmaps them on release, which needs the same
 * address and byte count as the allocation.
 */
#include "page_allocator.h"

#include <new>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace yov {

void* allocate_pages(std::size_t bytes) {
#ifdef _WIN32
    void* memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr)
        throw std::bad_alloc();
#else
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap signals failure with MAP_FAILED, which is not null.
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
#endif
    return memory;
}

void release_pages(void* memory, std::size_t bytes) noexcept {
#ifdef _WIN32
    (void)bytes;
    // MEM_RELEASE demands size 0 and frees the whole reservation.
    VirtualFree(memory, 0, MEM_RELEASE);
#else
    munmap(memory, bytes);
#endif
}

}  // namespace yov
