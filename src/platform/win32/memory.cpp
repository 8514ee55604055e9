#include "platform/win32/memory.hpp"

#include <malloc.h>

namespace qm::platform::win32 {

// A failure leaves the memory with the heap, which reuses it: nothing to report.
void Win32Memory::give_back_free_memory() { (void)_heapmin(); }

}  // namespace qm::platform::win32
