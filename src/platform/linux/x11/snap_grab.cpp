#include "platform/linux/x11/snap_grab.hpp"

#include <cmath>

namespace qm::platform::x11 {

void SnapGrab::set_expected(bool on) {
  std::lock_guard lock(mutex_);
  expected_ = on;
  if (!on) release_locked();
}

void SnapGrab::on_right_press(int deviceid, const std::set<std::uint32_t>& down) {
  std::lock_guard lock(mutex_);
  if (!expected_ || device_ != 0) return;
  if (injector_.grab_device(deviceid)) {
    device_ = deviceid;
    app_saw_right_up_ = false;
    carry_x_ = carry_y_ = 0;
    down_at_grab_ = down;
    down_at_grab_.erase(3);
  }
}

void SnapGrab::on_right_release(int deviceid) {
  std::lock_guard lock(mutex_);
  if (device_ != deviceid) return;
  release_locked();
}

void SnapGrab::release_locked() {
  if (device_ == 0) return;
  injector_.ungrab_device(device_);
  // What was passed on for the device and is still down would stay down: its release may come
  // from the device itself now, past the synthetic pointer that pressed it.
  for (std::uint32_t button : relayed_down_) injector_.button(button, false, 0, true);
  relayed_down_.clear();
  // Still held by the user: their releases come from the device itself again.
  down_at_grab_.clear();
  // The physical release went to the grab. An application that saw no synthetic release since
  // the press still holds the right button: give it the release it would have had.
  if (!app_saw_right_up_) injector_.right_press_release(0, true);
  device_ = 0;
}

void SnapGrab::on_motion(int deviceid, double dx, double dy) {
  std::lock_guard lock(mutex_);
  if (device_ != deviceid) return;
  carry_x_ += dx;
  carry_y_ += dy;
  int step_x = static_cast<int>(std::trunc(carry_x_));
  int step_y = static_cast<int>(std::trunc(carry_y_));
  if (step_x == 0 && step_y == 0) return;
  carry_x_ -= step_x;
  carry_y_ -= step_y;
  injector_.relative_motion(step_x, step_y);
}

void SnapGrab::on_held_press(std::uint32_t button, bool passed_on) {
  std::lock_guard lock(mutex_);
  if (device_ == 0 || !passed_on) return;
  injector_.button(button, true, 0, true);
  relayed_down_.insert(button);
}

void SnapGrab::on_held_release(std::uint32_t button) {
  std::lock_guard lock(mutex_);
  if (device_ == 0) return;
  if (relayed_down_.erase(button)) {
    injector_.button(button, false, 0, true);
  } else if (down_at_grab_.erase(button)) {
    // Pressed before the device was held: the server lets the button go for the application only
    // once no device holds it, and the synthetic pointer must press it to release it.
    injector_.button(button, true, 0, true);
    injector_.button(button, false, 0, true);
  }
  // Otherwise the press was swallowed (a replaced left click): its replacement has been released.
}

void SnapGrab::device_gone(int deviceid) {
  std::lock_guard lock(mutex_);
  if (device_ != deviceid) return;
  for (std::uint32_t button : relayed_down_) injector_.button(button, false, 0, true);
  if (!app_saw_right_up_) injector_.right_press_release(0, true);
  relayed_down_.clear();
  down_at_grab_.clear();
  device_ = 0;
}

bool SnapGrab::holding(int deviceid) {
  std::lock_guard lock(mutex_);
  return device_ != 0 && device_ == deviceid;
}

bool SnapGrab::send_right_release(std::uint64_t tag) {
  std::lock_guard lock(mutex_);
  if (device_ == 0) return false;
  // After the first click the application holds no right button any more; another press would
  // be a new right click.
  if (app_saw_right_up_)
    injector_.button(3, false, tag, false);
  else
    injector_.right_press_release(tag, false);
  app_saw_right_up_ = true;
  return true;
}

void SnapGrab::after_left_release() {
  std::lock_guard lock(mutex_);
  if (device_ != 0) injector_.sync();
}

}  // namespace qm::platform::x11
