#pragma once
// The memory port on Windows. The C runtime's heap is a Windows heap: a block of more than about
// 1 MB is a virtual allocation of its own, released when it is freed, and free stretches inside the
// heap's segments are mostly decommitted as they are freed; what stays committed is the small
// blocks' buckets that still hold a live block, and free stretches below the heap's decommit bounds.
#include "platform/memory_port.hpp"

namespace qm::platform::win32 {

class Win32Memory : public MemoryPort {
 public:
  // The C runtime's _heapmin: coalesces the heap's free blocks and decommits what it can.
  void give_back_free_memory() override;
};

}  // namespace qm::platform::win32
