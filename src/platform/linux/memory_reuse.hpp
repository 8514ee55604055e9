#pragma once
// How the program's memory is handed back on Linux. By default the C library returns freed memory
// to the system as soon as a large block, a large free stretch at the top of its heap or a worker
// thread's whole heap is released, and asks for it again at the next save or load: every page of it
// then comes back through a page fault, which costs far more than writing the page (tens of
// microseconds a page on virtual machines, against about 0.1 to fill it). So the memory of a list
// of up to some 1,000 macros is kept from one call to the next; a call with 10,000 macros moves some
// 60 MB of text and records, which a program that sits in the background all day gives back.

#include "platform/memory_port.hpp"

namespace qm::platform::linux_port {

// Keeps freed memory for reuse up to a bound: one heap for every thread (each thread still keeps
// its own cache of small blocks, so threads seldom wait on each other), blocks of up to 4 MiB
// taken from it rather than mapped one by one (a larger one goes back when it is freed), and up to
// 8 MiB of free memory kept at its top. Call once at start, before any other thread exists.
void keep_freed_memory_for_reuse();

// Gives back what the heap keeps beyond that bound, free blocks inside the heap included (which the
// library keeps until it is asked, whatever the bound).
class LinuxMemory : public MemoryPort {
 public:
  void give_back_free_memory() override;
};

}  // namespace qm::platform::linux_port
