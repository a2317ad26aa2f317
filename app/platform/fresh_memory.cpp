#include "platform/fresh_memory.h"

#include <cstdint>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vf::platform {

#if defined(__linux__)

namespace {

constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;

// The whole pages of `alignment` inside [begin, end), or an empty range.
bool align_inside(std::uintptr_t& begin, std::uintptr_t& end, std::uintptr_t alignment) {
    begin = (begin + alignment - 1) & ~(alignment - 1);
    end &= ~(alignment - 1);
    return begin < end;
}

}  // namespace

void prepare_for_filling(void* data, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::uintptr_t begin = start;
    std::uintptr_t end = start + bytes;
    // Only the pages wholly inside are advised: the ones at the edges may be shared with
    // other allocations of the heap.
    if (align_inside(begin, end, LARGE_PAGE))
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    begin = start;
    end = start + bytes;
    if (align_inside(begin, end, page))
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)page;
#endif
}

#else

void prepare_for_filling(void*, std::size_t) {}

#endif

}  // namespace vf::platform
