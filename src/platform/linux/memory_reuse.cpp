#include "platform/linux/memory_reuse.hpp"

#include <malloc.h>

namespace qm::platform::linux_port {

namespace {

// The largest block the C library will take from its heaps rather than map on its own.
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
// How much free memory may sit at the top of a heap before it goes back to the system: a few of
// the largest lists' texts and records.
constexpr int kFreeMemoryKept = 256 * 1024 * 1024;

}  // namespace

void keep_freed_memory_for_reuse() {
  // A worker thread's own heap is unmapped whole once it is empty, whatever the bounds below.
  (void)mallopt(M_ARENA_MAX, 1);
  // Setting either bound also stops the library from moving them on its own. A refusal leaves the
  // library's defaults, which are slower but correct.
  (void)mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  (void)mallopt(M_TRIM_THRESHOLD, kFreeMemoryKept);
}

}  // namespace qm::platform::linux_port
