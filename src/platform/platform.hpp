#pragma once
// The operating-system ports, bundled. The process entry makes one bundle for the platform it runs
// on and hands it to the shell; everything below reaches the system only through it.
#include "platform/clock_port.hpp"
#include "platform/files_port.hpp"
#include "platform/input_port.hpp"
#include "platform/memory_port.hpp"
#include "platform/single_instance_port.hpp"

namespace qm::platform {

struct Platform {
  InputPort* input = nullptr;
  ClockPort* clock = nullptr;
  SingleInstancePort* single_instance = nullptr;
  FilesPort* files = nullptr;
  MemoryPort* memory = nullptr;  // none: freed memory stays with the heap
};

}  // namespace qm::platform
