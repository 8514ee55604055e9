#pragma once
// The Windows ports together, for the process entry to bundle with the files port.
#include "platform/platform.hpp"
#include "platform/win32/clock.hpp"
#include "platform/win32/input.hpp"
#include "platform/win32/memory.hpp"
#include "platform/win32/single_instance.hpp"

namespace qm::platform::win32 {

struct Win32Ports {
  Win32Input input;
  Win32Clock clock;
  Win32SingleInstance single_instance;
  Win32Memory memory;

  Platform bundle(FilesPort* files) { return Platform{&input, &clock, &single_instance, files, &memory}; }
};

}  // namespace qm::platform::win32
