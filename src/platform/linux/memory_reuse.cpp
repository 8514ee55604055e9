#include "platform/linux/memory_reuse.hpp"

#include <malloc.h>

namespace qm::platform::linux_port {

namespace {

// The largest block the C library will take from its heap rather than map on its own: every text
// of a list of some 1,000 macros (about 2 MB as a file) is reused, a larger one is mapped and
// handed back as soon as it is freed.
constexpr int kLargestHeapBlock = 4 * 1024 * 1024;
// How much free memory may sit at the top of the heap before it goes back to the system: what one
// call with such a list frees, so that the next one finds it.
constexpr int kFreeMemoryKept = 8 * 1024 * 1024;

}  // namespace

void keep_freed_memory_for_reuse() {
  // A worker thread's own heap is unmapped whole once it is empty, whatever the bounds below.
  (void)mallopt(M_ARENA_MAX, 1);
  // Setting either bound also stops the library from moving them on its own. A refusal leaves the
  // library's defaults, which are slower but correct.
  (void)mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  (void)mallopt(M_TRIM_THRESHOLD, kFreeMemoryKept);
}

void LinuxMemory::give_back_free_memory() { (void)malloc_trim(kFreeMemoryKept); }

}  // namespace qm::platform::linux_port
