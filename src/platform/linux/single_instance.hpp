#pragma once
// The single instance on Linux: a Unix socket bound to the lock's name in the abstract namespace.
// The binding lives as long as the process; the system releases it when the process ends, however
// it ends, as Windows releases a named mutex. The abstract namespace is shared by every user of the
// machine, while a Windows mutex without a prefix is one per desktop session: the scope (the user
// and the X server) makes the lock one per user and desktop session here too.
#include <string>

#include "platform/single_instance_port.hpp"

namespace qm::platform::linux_port {

class LinuxSingleInstance final : public SingleInstancePort {
 public:
  explicit LinuxSingleInstance(std::string scope = {}) : scope_(std::move(scope)) {}
  bool acquire(std::u16string_view name) override;

  // The calling user's id and the desktop session: the X server that $DISPLAY names, else
  // $WAYLAND_DISPLAY.
  static std::string session_scope();

  // The X server a display name names, as one text for every way of writing it: the screen is
  // left out (":1" and ":1.0" are one server), and the local host in all its spellings (none,
  // "unix", "localhost", the loopback addresses) is one, so ":1", "unix:1" and "localhost:1.2"
  // give the same text. A name the X library cannot read is kept as it stands.
  static std::string x_server_of(const std::string& display);

 private:
  std::string scope_;
};

}  // namespace qm::platform::linux_port
