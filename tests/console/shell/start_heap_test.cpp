#include "console/shell/start_heap.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The mapping that holds the address: its size and whether it is marked for
// huge pages (VmFlags "hg").
struct Mapping {
    bool found = false;
    uintptr_t size = 0;
    bool huge = false;
};

Mapping MappingOf(const void* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    Mapping m;
    bool inside = false;
    while (std::getline(smaps, line)) {
        // A mapping's first line starts with its range; its fields' lines with a name.
        uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) == 2) {
            inside = from <= at && at < to;
            if (inside) m = {true, to - from, false};
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            m.huge = (line + " ").find(" hg ") != std::string::npos;
            return m;
        }
    }
    return m;
}

// 0 when a megabyte block, on this thread and on another, comes from the
// part of the heap marked for huge pages, and once the start is over a large
// block has a mapping of its own again.
int CheckInChild() {
    if (!radurad::PrepareStartHeap()) return 1;
    void* block = std::malloc(1 << 20);
    const Mapping here = MappingOf(block);
    if (!here.found || !here.huge || here.size < (size_t{8} << 20)) return 2;
    void* other = nullptr;
    std::thread([&other] { other = std::malloc(1 << 20); }).join();
    const Mapping there = MappingOf(other);
    if (!there.found || !there.huge) return 3;
    std::free(other);
    std::free(block);
    radurad::EndStartHeap();
    // Larger than what the end leaves on top of the heap.
    void* after = std::malloc(4 << 20);
    const Mapping own = MappingOf(after);
    if (!own.found || own.huge) return 4;
    std::free(after);
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
constexpr bool kSanitizerAllocator = __has_feature(address_sanitizer);
#else
constexpr bool kSanitizerAllocator = false;
#endif

TEST(StartHeap, BlocksOfTheStartComeFromHugePagesOnEveryThreadUntilItEnds) {
    if (kSanitizerAllocator) GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!thp) GTEST_SKIP() << "the kernel offers no transparent huge pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a process of its own: the preparation changes the allocator for good.
    EXPECT_EXIT(std::_Exit(CheckInChild()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
