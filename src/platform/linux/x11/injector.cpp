#include "platform/linux/x11/injector.hpp"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include "platform/linux/x11/synthetic_repeat.hpp"
#include "platform/linux/x11/x11_errors.hpp"

namespace qm::platform::x11 {

Injector::Injector(Display* display, Ledger& ledger) : display_(display), ledger_(ledger) {
  adopt_display(display_);
  turn_synthetic_repeat_off(display_);
}

Injector::~Injector() {
  std::lock_guard lock(mutex_);
  turn_synthetic_repeat_back_on(display_);
  release_display(display_);
  XCloseDisplay(display_);
}

void Injector::send_key_locked(std::uint32_t keycode, bool press, std::uint64_t tag, bool relay) {
  ledger_.record({LedgerKind::Key, keycode, press, tag, relay});
  XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
  XFlush(display_);
}

void Injector::send_button_locked(std::uint32_t button, bool press, std::uint64_t tag, bool relay) {
  ledger_.record({LedgerKind::Button, button, press, tag, relay});
  XTestFakeButtonEvent(display_, button, press ? True : False, CurrentTime);
  XFlush(display_);
}

void Injector::key(std::uint32_t keycode, bool press, std::uint64_t tag, bool relay) {
  std::lock_guard lock(mutex_);
  send_key_locked(keycode, press, tag, relay);
}

void Injector::button(std::uint32_t button, bool press, std::uint64_t tag, bool relay) {
  std::lock_guard lock(mutex_);
  send_button_locked(button, press, tag, relay);
}

void Injector::right_press_release(std::uint64_t tag, bool release_is_relay) {
  std::lock_guard lock(mutex_);
  send_button_locked(3, true, tag, true);
  send_button_locked(3, false, tag, release_is_relay);
}

void Injector::relative_motion(int dx, int dy) {
  std::lock_guard lock(mutex_);
  XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
  XFlush(display_);
}

void Injector::sync() {
  std::lock_guard lock(mutex_);
  XSync(display_, False);
}

bool Injector::grab_device(int deviceid) {
  std::lock_guard lock(mutex_);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XIEventMask mask{deviceid, sizeof bits, bits};
  Status status = XIGrabDevice(display_, deviceid, DefaultRootWindow(display_), CurrentTime, None, XIGrabModeAsync,
                               XIGrabModeAsync, False, &mask);
  return status == GrabSuccess;
}

void Injector::ungrab_device(int deviceid) {
  std::lock_guard lock(mutex_);
  XIUngrabDevice(display_, deviceid, CurrentTime);
  XFlush(display_);
}

}  // namespace qm::platform::x11
