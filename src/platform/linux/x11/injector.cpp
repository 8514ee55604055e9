#include "platform/linux/x11/injector.hpp"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <string_view>

#include "platform/linux/x11/x11_errors.hpp"

namespace qm::platform::x11 {

Injector::Injector(Display* display, Ledger& ledger) : display_(display), ledger_(ledger) {
  adopt_display(display_);
  disable_synthetic_repeat();
}

Injector::~Injector() {
  std::lock_guard lock(mutex_);
  restore_synthetic_repeat();
  XSync(display_, False);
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

// XTest keys repeat like a held physical key; a synthetic press stands for one press, as it does
// on the other platform, so the synthetic keyboards alone stop repeating.
void Injector::disable_synthetic_repeat() {
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
  for (int i = 0; i < count; ++i) {
    if (devices[i].use != XISlaveKeyboard) continue;
    if (!std::string_view(devices[i].name).ends_with("XTEST keyboard")) continue;
    XkbDescPtr desc = XkbAllocKeyboard();
    if (!desc) continue;
    desc->device_spec = static_cast<unsigned short>(devices[i].deviceid);
    if (XkbGetControls(display_, XkbAllControlsMask, desc) == Success && desc->ctrls &&
        (desc->ctrls->enabled_ctrls & XkbRepeatKeysMask)) {
      if (XkbChangeEnabledControls(display_, static_cast<unsigned>(devices[i].deviceid), XkbRepeatKeysMask, 0))
        repeat_disabled_.push_back(devices[i].deviceid);
    }
    XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
  }
  XIFreeDeviceInfo(devices);
  XSync(display_, False);
}

void Injector::restore_synthetic_repeat() {
  for (int id : repeat_disabled_)
    XkbChangeEnabledControls(display_, static_cast<unsigned>(id), XkbRepeatKeysMask, XkbRepeatKeysMask);
  repeat_disabled_.clear();
}

}  // namespace qm::platform::x11
