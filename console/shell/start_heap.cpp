#include "console/shell/start_heap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include <malloc.h>
#include <sys/mman.h>

namespace radurad {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// What the start allocates before the window is on line, with room to spare.
constexpr size_t kReserve = size_t{12} << 20;
// Kept for the program's life; held here so that leak checkers see it.
void* volatile g_unalignedHead = nullptr;

}  // namespace

bool PrepareStartHeap() {
    // One arena: the start-up threads allocate from the prepared heap too
    // instead of each faulting in an arena of its own.
    mallopt(M_ARENA_MAX, 1);
    // The reserve comes from the heap and stays there once freed.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * kReserve));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(4 * kReserve));
    char* block = static_cast<char*>(std::malloc(kReserve));
    if (!block) return false;
    // The block is never used: keep the compiler from dropping the pair.
    asm volatile("" : : "r"(block) : "memory");
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (start + kReserve) & ~(kHugePage - 1);
    std::free(block);
    // The reserve's unaligned head stays taken, so what comes next starts on
    // the huge pages: a request of n bytes takes a chunk of n + 8 (glibc's
    // size word), which is the head exactly. The head is never touched
    // beyond its two ends.
    if (from - start > 64) g_unalignedHead = std::malloc(from - start - 8);
    // Buffers up to a few megabytes (images, the window's backing store)
    // come from the heap as well.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kReserve / 3));
    return to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
}

void EndStartHeap() {
    constexpr int kDefaultThreshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
    mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
    // What is left of the reserve goes back now, not at some later free.
    malloc_trim(kDefaultThreshold);
    // glibc's default limit: eight arenas per processor.
    mallopt(M_ARENA_MAX, static_cast<int>(8 * std::max(1u, std::thread::hardware_concurrency())));
}

}  // namespace radurad
