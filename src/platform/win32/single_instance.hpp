#pragma once
// The single-instance port on Windows: a named mutex owned by the calling thread for the process's life.
#include "platform/single_instance_port.hpp"

namespace qm::platform::win32 {

class Win32SingleInstance final : public SingleInstancePort {
 public:
  bool acquire(std::u16string_view name) override;
};

}  // namespace qm::platform::win32
