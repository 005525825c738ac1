// The heap the console's start-up fills, prepared ahead in one piece.
//
// The start touches a few megabytes of fresh heap, and every first touch of a
// 4 KiB page is a page fault: on a virtual machine one costs 10-15 µs, and
// they were the largest single cost of the start. The heap is grown once,
// its aligned part marked for transparent huge pages (one fault brings in
// 2 MiB), and the start-up threads share it.
#pragma once

namespace radurad {

// Call first in main, before any thread starts. Returns whether a part of
// the heap was marked for huge pages (the kernel may not offer them; the
// start then runs as before).
bool PrepareStartHeap();

// The allocator's usual settings once the start is over, so that a long
// session gives large freed blocks back as before.
void EndStartHeap();

}  // namespace radurad
