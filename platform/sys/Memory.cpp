#include "platform/sys/Memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace sys {

void PrepareHeapForBulkWork(std::size_t expectedBytes)
{
    constexpr std::size_t kLarge = 2u << 20;
    constexpr std::size_t kMost = std::size_t(1) << 30;
    if (expectedBytes < 4 * kLarge)
        return;
    if (expectedBytes > kMost)
        expectedBytes = kMost;
    // The heap keeps what it grows by (no trimming back in between) and
    // grows by the whole amount at once; large blocks still come from
    // their own mappings.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(expectedBytes + kLarge));
    mallopt(M_TOP_PAD, static_cast<int>(expectedBytes));
    // Small blocks freed go back at once rather than into the fast lists,
    // which every larger request would otherwise sweep (the temporary texts
    // of a hundred thousand lines fill them).
    mallopt(M_MXFAST, 0);
    // Small blocks taken (below the size that gets a mapping of its own)
    // until the heap grows, and given back: the heap has grown now, so the
    // whole range can be advised at once.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* blocks[64];
    int taken = 0;
    while (taken < 64 && reinterpret_cast<std::uintptr_t>(sbrk(0)) == before)
        if (!(blocks[taken++] = std::malloc(64 << 10)))
            break;
    while (taken > 0)
        std::free(blocks[--taken]);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t first = (before + kLarge - 1) & ~(std::uintptr_t(kLarge) - 1);
    const std::uintptr_t last = after & ~(std::uintptr_t(kLarge) - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace sys
