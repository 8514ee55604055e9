#pragma once
// The single instance on Linux: a Unix socket bound to the lock's name in the abstract namespace.
// The binding lives as long as the process; the system releases it when the process ends, however
// it ends, as Windows releases a named mutex.
#include "platform/single_instance_port.hpp"

namespace qm::platform::linux_port {

class SingleInstanceSocket final : public SingleInstancePort {
 public:
  bool acquire(std::u16string_view name) override;
};

}  // namespace qm::platform::linux_port
