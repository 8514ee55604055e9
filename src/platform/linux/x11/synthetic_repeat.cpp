#include "platform/linux/x11/synthetic_repeat.hpp"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::platform::x11 {
namespace {

// What the process turned off, by server, for the exit handlers: a process-wide record because an
// exit handler takes no argument, behind its own lock.
// Held while the repeat is changed, so that the port's threads, which keep running while the
// process ends, cannot turn it off again after the exit handler has turned it back on.
struct TurnedOff {
  std::mutex mutex;
  std::map<std::string, std::set<int>> devices;  // display name -> XTEST keyboards
  bool ending = false;
};

TurnedOff& turned_off() {
  static TurnedOff* record = new TurnedOff;  // never destroyed: the exit handler may run after static destructors
  return *record;
}

struct Keyboard {
  int id;
  int use;         // XIMasterKeyboard or XISlaveKeyboard
  int attachment;  // a keyboard's master
  bool synthetic;
  int source;  // a master's: the keyboard whose controls it has now
};

std::vector<Keyboard> keyboards(Display* display) {
  std::vector<Keyboard> found;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  for (int i = 0; i < count; ++i) {
    const XIDeviceInfo& device = devices[i];
    if (device.use != XIMasterKeyboard && device.use != XISlaveKeyboard) continue;
    Keyboard keyboard{device.deviceid, device.use, device.attachment,
                      std::string_view(device.name).ends_with("XTEST keyboard"), 0};
    for (int c = 0; c < device.num_classes; ++c)
      if (device.classes[c]->type == XIKeyClass) keyboard.source = device.classes[c]->sourceid;
    found.push_back(keyboard);
  }
  XIFreeDeviceInfo(devices);
  return found;
}

bool repeats(Display* display, int id) {
  XkbDescPtr desc = XkbAllocKeyboard();
  if (!desc) return false;
  desc->device_spec = static_cast<unsigned short>(id);
  const bool on = XkbGetControls(display, XkbAllControlsMask, desc) == Success && desc->ctrls &&
                  (desc->ctrls->enabled_ctrls & XkbRepeatKeysMask);
  XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
  return on;
}

void set_repeat(Display* display, int id, bool on) {
  XkbChangeEnabledControls(display, static_cast<unsigned>(id), XkbRepeatKeysMask, on ? XkbRepeatKeysMask : 0);
}

bool follows_one_of(const Keyboard& master, const std::vector<Keyboard>& all, const std::set<int>* among) {
  for (const Keyboard& keyboard : all)
    if (keyboard.id == master.source && keyboard.synthetic) return !among || among->contains(keyboard.id);
  return false;
}

// A control set through a master changes for the master and every keyboard attached to it: each
// of those keeps the setting it had.
void set_master_repeat(Display* display, const Keyboard& master, const std::vector<Keyboard>& all, bool on) {
  std::vector<std::pair<int, bool>> attached;
  for (const Keyboard& keyboard : all)
    if (keyboard.use == XISlaveKeyboard && keyboard.attachment == master.id)
      attached.emplace_back(keyboard.id, repeats(display, keyboard.id));
  set_repeat(display, master.id, on);
  for (const auto& [id, was] : attached)
    if (was != on) set_repeat(display, id, was);
}

// The per-key repeat bits of a keyboard, or nothing.
std::optional<std::array<unsigned char, XkbPerKeyBitArraySize>> per_key_repeat(Display* display, int id) {
  XkbDescPtr desc = XkbAllocKeyboard();
  if (!desc) return std::nullopt;
  desc->device_spec = static_cast<unsigned short>(id);
  std::optional<std::array<unsigned char, XkbPerKeyBitArraySize>> bits;
  if (XkbGetControls(display, XkbPerKeyRepeatMask, desc) == Success && desc->ctrls) {
    bits.emplace();
    std::copy(std::begin(desc->ctrls->per_key_repeat), std::end(desc->ctrls->per_key_repeat), bits->begin());
  }
  XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
  return bits;
}

void set_per_key_repeat(Display* display, int id, const std::array<unsigned char, XkbPerKeyBitArraySize>& bits) {
  XkbDescPtr desc = XkbAllocKeyboard();
  if (!desc || XkbAllocControls(desc, XkbPerKeyRepeatMask) != Success) {
    if (desc) XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
    return;
  }
  desc->device_spec = static_cast<unsigned short>(id);
  std::copy(bits.begin(), bits.end(), desc->ctrls->per_key_repeat);
  XkbSetControls(display, XkbPerKeyRepeatMask, desc);
  XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
}

// Switching a master's repeat off leaves a key that repeats already repeating; the server stops it
// when that key's per-key bit goes off. Every bit goes off for a moment and comes back, the
// master's and each attached keyboard's own.
void stop_running_repeat(Display* display, const Keyboard& master, const std::vector<Keyboard>& all) {
  // The master first: set through it, the bits change for its keyboards too.
  std::vector<std::pair<int, std::array<unsigned char, XkbPerKeyBitArraySize>>> kept;
  if (auto bits = per_key_repeat(display, master.id)) kept.emplace_back(master.id, *bits);
  for (const Keyboard& keyboard : all)
    if (keyboard.use == XISlaveKeyboard && keyboard.attachment == master.id)
      if (auto bits = per_key_repeat(display, keyboard.id)) kept.emplace_back(keyboard.id, *bits);
  set_per_key_repeat(display, master.id, {});
  for (const auto& [id, bits] : kept) set_per_key_repeat(display, id, bits);
}

void turn_on(Display* display, const std::set<int>& devices) {
  if (devices.empty()) return;
  const auto all = keyboards(display);
  for (int id : devices) set_repeat(display, id, true);
  for (const Keyboard& master : all)
    if (master.use == XIMasterKeyboard && follows_one_of(master, all, &devices) && !repeats(display, master.id))
      set_master_repeat(display, master, all, true);
  XSync(display, False);
}

void at_exit() {
  auto& record = turned_off();
  std::lock_guard lock(record.mutex);
  record.ending = true;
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
  auto& record = turned_off();
  std::lock_guard lock(record.mutex);
  if (record.ending) return;
  const auto all = keyboards(display);
  std::set<int> changed;
  // Only what repeats now: a repeat someone else turned off stays off, and is not turned on at the end.
  for (const Keyboard& keyboard : all) {
    if (keyboard.use != XISlaveKeyboard || !keyboard.synthetic || !repeats(display, keyboard.id)) continue;
    set_repeat(display, keyboard.id, false);
    changed.insert(keyboard.id);
  }
  for (const Keyboard& master : all)
    if (master.use == XIMasterKeyboard && follows_one_of(master, all, nullptr) && repeats(display, master.id)) {
      set_master_repeat(display, master, all, false);
      stop_running_repeat(display, master, all);
    }
  XSync(display, False);

  static std::once_flag registered;
  std::call_once(registered, [] {
    std::atexit(at_exit);
    std::at_quick_exit(at_exit);
  });
  record.devices[DisplayString(display)].merge(changed);
}

bool keyboard_repeats(Display* display, int device) { return repeats(display, device); }

void turn_synthetic_repeat_back_on(Display* display) {
  auto& record = turned_off();
  std::lock_guard lock(record.mutex);
  std::set<int> devices;
  devices.swap(record.devices[DisplayString(display)]);
  turn_on(display, devices);
}

}  // namespace qm::platform::x11
