#pragma once
// The memory port: what the process's heap keeps of freed memory goes back to the system.
namespace qm::platform {

class MemoryPort {
 public:
  virtual ~MemoryPort() = default;
  // Hands the free memory the heap keeps for reuse back to the system, down to the small amount it
  // always keeps. Costs a walk over the heap's free blocks: meant for after a large piece of work,
  // not after every call.
  virtual void give_back_free_memory() = 0;
};

}  // namespace qm::platform
