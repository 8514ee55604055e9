#include "platform/linux/x11/synthetic_repeat.hpp"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace qm::platform::x11 {
namespace {

// What the process turned off, by server, for the exit handler: a process-wide record because an
// exit handler takes no argument, behind its own lock.
struct TurnedOff {
  std::mutex mutex;
  std::map<std::string, std::set<int>> devices;  // display name -> XTEST keyboards
};

TurnedOff& turned_off() {
  static TurnedOff* record = new TurnedOff;  // never destroyed: the exit handler may run after static destructors
  return *record;
}

void turn_on(Display* display, const std::set<int>& devices) {
  for (int id : devices) XkbChangeEnabledControls(display, static_cast<unsigned>(id), XkbRepeatKeysMask, XkbRepeatKeysMask);
  XSync(display, False);
}

void at_exit() {
  auto& record = turned_off();
  std::lock_guard lock(record.mutex);
  for (const auto& [name, devices] : record.devices) {
    if (devices.empty()) continue;
    if (Display* display = XOpenDisplay(name.c_str())) {
      turn_on(display, devices);
      XCloseDisplay(display);
    }
  }
  record.devices.clear();
}

}  // namespace

void turn_synthetic_repeat_off(Display* display) {
  std::set<int> changed;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  for (int i = 0; i < count; ++i) {
    if (devices[i].use != XISlaveKeyboard) continue;
    if (!std::string_view(devices[i].name).ends_with("XTEST keyboard")) continue;
    XkbDescPtr desc = XkbAllocKeyboard();
    if (!desc) continue;
    desc->device_spec = static_cast<unsigned short>(devices[i].deviceid);
    // Only what repeats now: a repeat someone else turned off stays off.
    if (XkbGetControls(display, XkbAllControlsMask, desc) == Success && desc->ctrls &&
        (desc->ctrls->enabled_ctrls & XkbRepeatKeysMask) &&
        XkbChangeEnabledControls(display, static_cast<unsigned>(devices[i].deviceid), XkbRepeatKeysMask, 0))
      changed.insert(devices[i].deviceid);
    XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
  }
  XIFreeDeviceInfo(devices);
  XSync(display, False);

  auto& record = turned_off();
  std::lock_guard lock(record.mutex);
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(at_exit); });
  record.devices[DisplayString(display)].merge(changed);
}

void turn_synthetic_repeat_back_on(Display* display) {
  std::set<int> devices;
  {
    auto& record = turned_off();
    std::lock_guard lock(record.mutex);
    devices.swap(record.devices[DisplayString(display)]);
  }
  turn_on(display, devices);
}

}  // namespace qm::platform::x11
