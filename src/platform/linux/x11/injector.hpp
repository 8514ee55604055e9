#pragma once
// Synthetic input through XTest. One connection behind one lock: the server may reorder requests
// that arrive on different connections, and the ledger's order must be the order of the requests.
#include <X11/Xlib.h>

#include <cstdint>
#include <mutex>

#include "platform/linux/x11/ledger.hpp"
#include "platform/linux/x11/snap_grab.hpp"

namespace qm::platform::x11 {

class Injector final : public SnapPointer {
 public:
  // Takes over `display`, a connection of its own.
  Injector(Display* display, Ledger& ledger);
  ~Injector();
  Injector(const Injector&) = delete;
  Injector& operator=(const Injector&) = delete;

  // `relay` marks an event the port sends on the user's behalf: the observer lets it pass without
  // showing it to the hook procedures a second time.
  void key(std::uint32_t keycode, bool press, std::uint64_t tag, bool relay = false);
  void button(std::uint32_t button, bool press, std::uint64_t tag, bool relay = false) override;
  // A right press the hooks do not see, then a right release: how a right release reaches the
  // application while the physical button is down. One lock, so nothing comes between.
  void right_press_release(std::uint64_t tag, bool release_is_relay) override;
  void relative_motion(int dx, int dy) override;

  // Waits until the server has handled every request sent so far.
  void sync() override;

  // An active grab of one device (a physical pointer) with no events selected: what the device does
  // reaches no application while it lasts. The observer still sees its raw events.
  bool grab_device(int deviceid) override;
  void ungrab_device(int deviceid) override;

 private:
  void send_key_locked(std::uint32_t keycode, bool press, std::uint64_t tag, bool relay);
  void send_button_locked(std::uint32_t button, bool press, std::uint64_t tag, bool relay);

  std::mutex mutex_;
  Display* display_;
  Ledger& ledger_;
};

}  // namespace qm::platform::x11
