#include "platform/linux/x11/observer.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/XKBlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "platform/linux/x11/synthetic_repeat.hpp"
#include "platform/linux/x11/x11_errors.hpp"

namespace qm::platform::x11 {
namespace {

constexpr int kPointerRetryMs = 10;
// How long a new-keyboard notice waits for the device change that would make it a keyboard switch;
// the server sends both for the same event, so this is only a bound.
constexpr int kSwitchWaitMs = 20;
// How long after a switch the map is read again: the engine's threads, which the key that caused
// the switch has just woken, have the processors and the server to themselves meanwhile.
constexpr std::chrono::milliseconds kTableCheckDelay{2};

// X key codes of the modifiers that make Windows report a key as a system key.
constexpr unsigned kKeycodeLeftAlt = 56 + 8, kKeycodeRightAlt = 100 + 8;
constexpr unsigned kKeycodeLeftCtrl = 29 + 8, kKeycodeRightCtrl = 97 + 8;

// X buttons as the Windows messages and X-button numbers name them.
struct ButtonMessage {
  std::uint64_t down;
  std::uint64_t up;
  std::uint32_t mouse_data;
};
std::optional<ButtonMessage> button_message(int button) {
  switch (button) {
    case 1: return ButtonMessage{kWmLButtonDown, kWmLButtonUp, 0};
    case 2: return ButtonMessage{kWmMButtonDown, kWmMButtonUp, 0};
    case 3: return ButtonMessage{kWmRButtonDown, kWmRButtonUp, 0};
    case 8: return ButtonMessage{kWmXButtonDown, kWmXButtonUp, kXButton1 << 16};
    case 9: return ButtonMessage{kWmXButtonDown, kWmXButtonUp, kXButton2 << 16};
    default: return std::nullopt;
  }
}

constexpr std::int16_t kWheelDelta = 120;
std::uint32_t wheel_data(std::int16_t delta) { return static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16; }

}  // namespace

Observer::Observer(Display* display, int xi_opcode, LiveKeyTable& keys, Ledger& ledger, SnapGrab& snap)
    : display_(display), xi_opcode_(xi_opcode), keys_(keys), ledger_(ledger), snap_(snap), capture_(display) {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) throw std::runtime_error(std::string("input port: eventfd: ") + std::strerror(errno));
  adopt_display(display_);
  select_events();
  refresh_devices();
}

Observer::~Observer() {
  capture_.release();
  XSync(display_, False);
  release_display(display_);
  XCloseDisplay(display_);
  close(wake_fd_);
}

void Observer::select_events() {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion,
                   XI_HierarchyChanged})
    XISetMask(bits, type);
  // Every device, not just the masters: a device held by a grab sends its raw events only as itself.
  // Masters: which keyboard a master follows now. Its controls become that keyboard's.
  unsigned char master_bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(master_bits, XI_DeviceChanged);
  XIEventMask masks[2] = {{XIAllDevices, sizeof bits, bits}, {XIAllMasterDevices, sizeof master_bits, master_bits}};
  XISelectEvents(display_, DefaultRootWindow(display_), masks, 2);
  // Layout changes: virtual-key codes follow the symbols, as they do on Windows.
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(display_, &opcode, &xkb_event_, &error, &major, &minor)) {
    // Controls too: someone may turn the synthetic keyboards' repeat back on.
    constexpr unsigned long kEvents = XkbMapNotifyMask | XkbNewKeyboardNotifyMask | XkbControlsNotifyMask;
    XkbSelectEvents(display_, XkbUseCoreKbd, kEvents, kEvents);
  } else {
    xkb_event_ = -1;
  }
  XSync(display_, False);
}

void Observer::refresh_devices() {
  settle_new_keyboard();
  auto previous = std::move(devices_);
  devices_.clear();
  int count = 0;
  XIDeviceInfo* info = XIQueryDevice(display_, XIAllDevices, &count);
  for (int i = 0; i < count; ++i) {
    std::string_view name(info[i].name);
    devices_[info[i].deviceid].synthetic = name.ends_with("XTEST keyboard") || name.ends_with("XTEST pointer");
    devices_[info[i].deviceid].keyboard = info[i].use == XISlaveKeyboard || info[i].use == XIMasterKeyboard;
  }
  XIFreeDeviceInfo(info);
  // A new master comes with a synthetic keyboard of its own. (The controls are watched through the
  // core keyboard only: an X server spins at a client's exit when it had selected XKB events on a
  // keyboard that is not a master.)
  if (!previous.empty()) turn_synthetic_repeat_off(display_);
  for (const auto& [id, device] : previous) {
    if (devices_.contains(id)) continue;
    snap_.device_gone(id);
    buttons_down_.erase(id);
    // A keyboard added later may get the same number.
    remembered_tables_.erase(id);
    if (table_keyboard_ == id) table_keyboard_ = -1;
  }
}

std::shared_ptr<const KeymapCheck> Observer::reload_key_table() {
  KeymapCheck check = check_key_table(display_);
  for (const auto& problem : check.missing) std::fprintf(stderr, "input port: key table: %s\n", problem.c_str());
  auto table = std::make_shared<const KeymapCheck>(std::move(check));
  keys_.set(table);
  return table;
}

// Whether another keyboard switch waits in the queue: the map just read may then already be the
// next keyboard's.
bool Observer::switch_queued() {
  if (xkb_event_ < 0) return false;
  struct Look {
    int xkb_event;
    bool found = false;
  } look{xkb_event_};
  XEvent event;
  // The predicate says no to every event, so nothing leaves the queue; it only looks.
  XCheckIfEvent(
      display_, &event,
      [](Display*, XEvent* queued, XPointer arg) -> Bool {
        auto* look = reinterpret_cast<Look*>(arg);
        if (queued->type == look->xkb_event && reinterpret_cast<XkbEvent*>(queued)->any.xkb_type == XkbNewKeyboardNotify)
          look->found = true;
        return False;
      },
      reinterpret_cast<XPointer>(&look));
  return look.found;
}

// A new key map for the core keyboard that no keyboard switch explains: every remembered table may
// be out of date, and the map comes with the controls it was compiled with.
void Observer::take_new_key_map() {
  const bool requested = new_map_request_ != 0;
  switching_master_ = -1;
  new_map_request_ = 0;
  remembered_tables_.clear();
  table_keyboard_ = -1;
  table_unchecked_ = false;
  reload_key_table();
  if (requested) turn_synthetic_repeat_off(display_);
}

void Observer::settle_new_keyboard() {
  if (switching_master_ >= 0) take_new_key_map();
}

void Observer::on_keyboard_switch(int master, int source) {
  if (master != switching_master_) {
    settle_new_keyboard();
    // The core keyboard follows another keyboard without a new map: which one the table is for is
    // no longer known.
    if (master == core_keyboard_) table_keyboard_ = -1;
    return;
  }
  // The master just took that keyboard's map, and its controls, which are kept right.
  switching_master_ = -1;
  new_map_request_ = 0;
  table_keyboard_ = source;
  if (auto remembered = remembered_tables_.find(source); remembered != remembered_tables_.end()) {
    keys_.set(remembered->second);
    table_unchecked_ = true;
    table_check_at_ = std::chrono::steady_clock::now() + kTableCheckDelay;
    return;
  }
  auto table = reload_key_table();
  if (!switch_queued()) remembered_tables_[source] = std::move(table);
  table_unchecked_ = false;
}

void Observer::check_remembered_table() {
  table_unchecked_ = false;
  auto table = reload_key_table();
  if (table_keyboard_ >= 0 && !switch_queued()) remembered_tables_[table_keyboard_] = std::move(table);
}

void Observer::on_xkb(const XkbEvent& event) {
  settle_new_keyboard();
  switch (event.any.xkb_type) {
    case XkbMapNotify:
      // Told for the core keyboard; a change made through it reaches its keyboards too.
      take_new_key_map();
      break;
    case XkbNewKeyboardNotify:
      // Also what a keyboard switch says, with a request code of its own on some servers: the
      // device change that follows at once tells a switch (on_keyboard_switch) from a new map.
      switching_master_ = core_keyboard_ = event.any.device;
      new_map_request_ = event.new_kbd.req_major;
      break;
    case XkbControlsNotify:
      if (event.ctrls.enabled_ctrls & XkbRepeatKeysMask) turn_synthetic_repeat_off(display_);
      break;
    default:
      break;
  }
}

// A master that now follows a synthetic keyboard has that keyboard's controls, which someone may
// have turned on for every keyboard while the master followed a physical one (no notice comes for
// a master whose own setting did not change).
void Observer::on_master_switch(const XIDeviceChangedEvent& event) {
  if (event.reason != XISlaveSwitch) return;
  on_keyboard_switch(event.deviceid, event.sourceid);
  auto source = devices_.find(event.sourceid);
  // The master has that keyboard's controls now: one look at them, and the whole pass only when
  // they repeat.
  if (source != devices_.end() && source->second.synthetic && source->second.keyboard &&
      keyboard_repeats(display_, event.deviceid))
    turn_synthetic_repeat_off(display_);
}

void Observer::wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = write(wake_fd_, &one, sizeof one);
}

void Observer::stop() {
  stopping_.store(true);
  wake();
}

void Observer::expect_capture(bool on) {
  capture_expected_.store(on);
  wake();
}

void Observer::reconcile_capture() {
  if (capture_expected_.load()) {
    if (!capture_.holding_both()) capture_.take();
  } else if (capture_.holding_any()) {
    capture_.release();
  }
}

void Observer::run(KeyboardHookProc keyboard, MouseHookProc mouse) {
  keyboard_ = keyboard;
  mouse_ = mouse;
  listening_.store(true);
  const int x_fd = ConnectionNumber(display_);
  while (!stopping_.load()) {
    reconcile_capture();
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (xkb_event_ >= 0 && event.type == xkb_event_) {
        on_xkb(reinterpret_cast<const XkbEvent&>(event));
        continue;
      }
      XGenericEventCookie& cookie = event.xcookie;
      if (cookie.type != GenericEvent || cookie.extension != xi_opcode_) continue;  // what the grabs deliver
      if (!XGetEventData(display_, &cookie)) continue;
      if (cookie.evtype == XI_HierarchyChanged)
        refresh_devices();
      else if (cookie.evtype == XI_DeviceChanged)
        on_master_switch(*static_cast<const XIDeviceChangedEvent*>(cookie.data));
      else
        on_raw(*static_cast<const XIRawEvent*>(cookie.data));
      XFreeEventData(display_, &cookie);
      reconcile_capture();
    }
    // A pointer grab refused because an application holds a button is tried again shortly.
    int timeout = capture_expected_.load() && !capture_.holding_both() ? kPointerRetryMs : -1;
    const auto wait_at_most = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
    // The round trip that a switch put off, once its time has come. Events that come meanwhile wait
    // in Xlib's queue, where poll() would not see them: the queue is looked at again.
    if (table_unchecked_ && switching_master_ < 0) {
      const auto left = table_check_at_ - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) {
        check_remembered_table();
        continue;
      }
      wait_at_most(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
    pollfd fds[2] = {{x_fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    // A new-keyboard notice may reach us apart from the device change that makes it a switch.
    if (switching_master_ >= 0) wait_at_most(kSwitchWaitMs);
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR)
      throw std::runtime_error(std::string("input port: poll: ") + std::strerror(errno));
    if (ready == 0 && switching_master_ >= 0) take_new_key_map();
    if (fds[1].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] auto got = read(wake_fd_, &count, sizeof count);
    }
  }
  listening_.store(false);
  capture_.release();
}

void Observer::on_raw(const XIRawEvent& raw) {
  settle_new_keyboard();
  // Each event comes once from the device itself and once more from its master; the device's copy
  // is the one that also comes while the device is grabbed.
  if (raw.deviceid != raw.sourceid) return;
  switch (raw.evtype) {
    case XI_RawKeyPress: on_key(raw, true); break;
    case XI_RawKeyRelease: on_key(raw, false); break;
    case XI_RawButtonPress: on_button(raw, true); break;
    case XI_RawButtonRelease: on_button(raw, false); break;
    case XI_RawMotion: on_motion(raw); break;
    default: break;
  }
}

void Observer::on_key(const XIRawEvent& raw, bool press) {
  const unsigned keycode = static_cast<unsigned>(raw.detail);
  if (keycode < 8 || keycode > 255) return;
  key_held_[keycode] = press;

  KeyboardHookRecord record;
  record.time = static_cast<std::uint32_t>(raw.time);
  bool ours = false;
  auto device = devices_.find(raw.sourceid);
  if (device != devices_.end() && device->second.synthetic) {
    record.flags |= kLlkhfInjected;
    if (auto own = ledger_.take(LedgerKind::Key, keycode, press)) {
      if (own->relay) return;
      record.dwExtraInfo = own->tag;
      ours = true;
    }
  }
  // A key Windows has no virtual-key code for reaches no hook procedure.
  auto vk = keys_.get()->table.vk_for_evdev(keycode - 8);
  if (!vk) return;
  record.vkCode = *vk;
  const std::uint32_t scan = scan_from_evdev(keycode - 8).value_or(0);
  record.scanCode = scan & 0xFF;
  if ((scan & 0xFF00) == kScanPrefixExtended) record.flags |= kLlkhfExtended;

  const bool alt = key_held_[kKeycodeLeftAlt] || key_held_[kKeycodeRightAlt] || keycode == kKeycodeLeftAlt ||
                   keycode == kKeycodeRightAlt;
  const bool ctrl = key_held_[kKeycodeLeftCtrl] || key_held_[kKeycodeRightCtrl];
  const bool system = alt && !ctrl;
  const std::uint64_t message = press ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);

  HookVerdict verdict = keyboard_(0, message, record);
  // Another program's key (an on-screen keyboard, a remote desktop) counts as the user's: it may
  // answer a capture, and the grabs must then go.
  if (ours) return;
  after_verdict(press, verdict);
}

void Observer::on_button(const XIRawEvent& raw, bool press) {
  const std::uint32_t button = static_cast<std::uint32_t>(raw.detail);
  MouseHookRecord record;
  record.time = static_cast<std::uint32_t>(raw.time);
  auto device = devices_.find(raw.sourceid);
  const bool synthetic = device != devices_.end() && device->second.synthetic;
  if (synthetic) {
    record.flags |= kLlmhfInjected;
    if (auto own = ledger_.take(LedgerKind::Button, button, press)) {
      if (own->relay) return;
      record.dwExtraInfo = own->tag;
    }
  }
  // While the snap mouse holds this device, what the procedures pass on has to be sent on by hand.
  const bool held = !synthetic && snap_.holding(raw.sourceid);
  if (!synthetic) {
    auto& down = buttons_down_[raw.sourceid];
    if (press)
      down.insert(button);
    else
      down.erase(button);
  }

  std::uint64_t message = 0;
  if (auto buttons = button_message(raw.detail)) {
    message = press ? buttons->down : buttons->up;
    record.mouseData = buttons->mouse_data;
  } else if (raw.detail >= 4 && raw.detail <= 7) {
    // A wheel step is one press and one release; Windows reports it once.
    if (!press) {
      if (held) snap_.on_held_release(button);
      return;
    }
    message = raw.detail <= 5 ? kWmMouseWheel : kWmMouseHWheel;
    // Up and right are positive.
    record.mouseData = wheel_data(raw.detail == 4 || raw.detail == 7 ? kWheelDelta : -kWheelDelta);
  } else {
    if (held) press ? snap_.on_held_press(button, true) : snap_.on_held_release(button);
    return;
  }

  HookVerdict verdict = mouse_(0, message, record);
  if (synthetic) return;
  if (button == 3) {
    if (press && verdict == HookVerdict::PassOn)
      snap_.on_right_press(raw.sourceid, buttons_down_[raw.sourceid]);
    else if (!press)
      snap_.on_right_release(raw.sourceid);
  } else if (held) {
    press ? snap_.on_held_press(button, verdict == HookVerdict::PassOn) : snap_.on_held_release(button);
  }
  after_verdict(press, verdict);
}

void Observer::on_motion(const XIRawEvent& raw) {
  double delta[2] = {0, 0};
  const double* value = raw.valuators.values;
  for (int axis = 0; axis < raw.valuators.mask_len * 8; ++axis) {
    if (!XIMaskIsSet(raw.valuators.mask, axis)) continue;
    if (axis < 2) delta[axis] = *value;
    ++value;
  }
  snap_.on_motion(raw.sourceid, delta[0], delta[1]);
}

// A capture ends with the first press the procedures swallow for it (a press passed on, End, leaves
// it armed); the engine says so itself only when it cancels.
void Observer::after_verdict(bool press, HookVerdict verdict) {
  if (press && verdict == HookVerdict::Swallow) capture_expected_.store(false);
}

}  // namespace qm::platform::x11
