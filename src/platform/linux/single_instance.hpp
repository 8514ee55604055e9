#pragma once
// The single instance on Linux: a Unix socket bound to the lock's name in the abstract namespace.
// The binding lives as long as the process; the system releases it when the process ends, however
// it ends, as Windows releases a named mutex. The abstract namespace is shared by every user of the
// machine, while a Windows mutex without a prefix is one per desktop session: the scope (the user
// and the display) makes the lock one per user and desktop session here too.
#include <string>

#include "platform/single_instance_port.hpp"

namespace qm::platform::linux_port {

class LinuxSingleInstance final : public SingleInstancePort {
 public:
  explicit LinuxSingleInstance(std::string scope = {}) : scope_(std::move(scope)) {}
  bool acquire(std::u16string_view name) override;

  // The calling user's id and the desktop session's display ($DISPLAY, else $WAYLAND_DISPLAY).
  static std::string session_scope();

 private:
  std::string scope_;
};

}  // namespace qm::platform::linux_port
