#pragma once
// A hint to the system before a large batch of small allocations (a
// statement file read into the model): the heap grows once by the expected
// amount, in memory the system may back with large pages, so filling it
// costs a page fault per 2 MiB instead of per 4 KiB (on a virtual machine a
// fault is dear). Small blocks that are freed are merged at once. Nothing
// changes when the hint is not taken.

#include <cstddef>

namespace sys {

void PrepareHeapForBulkWork(std::size_t expectedBytes);

} // namespace sys
