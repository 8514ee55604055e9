#pragma once
// The snap mouse on X. The hook procedure's verdict on a left press comes after the application has
// had it, and the synthetic right release does not reach an application while the physical button
// is down (the server merges button state across devices). So while the snap mouse is on and the
// user holds the right button, the port holds the physical pointer device: its presses reach no
// application, its motion is relayed through the synthetic pointer, and the snap click's records
// go out through the synthetic pointer as usual.
#include <cstdint>
#include <mutex>
#include <set>

namespace qm::platform::x11 {

// What the snap mouse needs of the synthetic pointer and of the device grab: the injector on X
// (injector.hpp), a recorder in the tests. `relay` marks what the port sends on the user's behalf.
class SnapPointer {
 public:
  virtual ~SnapPointer() = default;
  virtual void button(std::uint32_t button, bool press, std::uint64_t tag, bool relay) = 0;
  // A right press the hooks do not see, then a right release, with nothing between them.
  virtual void right_press_release(std::uint64_t tag, bool release_is_relay) = 0;
  virtual void relative_motion(int dx, int dy) = 0;
  // Waits until the server has handled every request sent so far.
  virtual void sync() = 0;
  virtual bool grab_device(int deviceid) = 0;
  virtual void ungrab_device(int deviceid) = 0;
};

class SnapGrab {
 public:
  explicit SnapGrab(SnapPointer& injector) : injector_(injector) {}

  // Any thread: the engine's snap-mouse setting.
  void set_expected(bool on);

  // The observer thread, after the hook procedure has seen the event.
  // `down` is what else the device holds down at that moment.
  void on_right_press(int deviceid, const std::set<std::uint32_t>& down);
  void on_right_release(int deviceid);
  void on_motion(int deviceid, double dx, double dy);
  // A button of the held device, other than the right one. A press the procedures passed on is
  // sent on; a release is sent on when the application has the press.
  void on_held_press(std::uint32_t button, bool passed_on);
  void on_held_release(std::uint32_t button);
  bool holding(int deviceid);
  // The device went away (unplugged): its grab went with it.
  void device_gone(int deviceid);

  // The sending thread. A right release while the device is held goes out as a press and a
  // release of the synthetic pointer, since a lone release of a button the synthetic pointer never
  // pressed is dropped. Returns false when not holding: the caller sends the record as usual.
  bool send_right_release(std::uint64_t tag);
  // After the click's left release: the server must have delivered the click before anything else
  // of the device's reaches the application.
  void after_left_release();

 private:
  void release_locked();

  SnapPointer& injector_;
  std::mutex mutex_;
  bool expected_ = false;
  int device_ = 0;                 // the held physical pointer, 0 for none
  bool app_saw_right_up_ = false;  // a synthetic right release went out while holding
  double carry_x_ = 0, carry_y_ = 0;
  std::set<std::uint32_t> relayed_down_;  // buttons passed on for the held device and not yet released
  std::set<std::uint32_t> down_at_grab_;  // buttons the application saw pressed before the device was held
};

}  // namespace qm::platform::x11
