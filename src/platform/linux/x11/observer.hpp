#pragma once
// The hook thread on X: XInput2 raw events of every device, turned into the records the hook
// procedures take, and their verdicts acted on through the grabs.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/input_port.hpp"
#include "platform/linux/x11/capture_grabs.hpp"
#include "platform/linux/x11/keymap_check.hpp"
#include "platform/linux/x11/ledger.hpp"
#include "platform/linux/x11/snap_grab.hpp"

namespace qm::platform::x11 {

class Observer {
 public:
  // Takes over `display`, the hook thread's own connection. `xi_opcode` is XInput's major opcode there.
  Observer(Display* display, int xi_opcode, LiveKeyTable& keys, Ledger& ledger, SnapGrab& snap);
  ~Observer();
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  // The hook thread's body; returns after stop().
  void run(KeyboardHookProc keyboard, MouseHookProc mouse);

  // Any thread.
  void stop();
  void expect_capture(bool on);
  // True once run() listens: events from then on reach the procedures.
  bool listening() const { return listening_.load(); }

 private:
  struct Device {
    bool synthetic = false;  // an XTEST device: other programs' synthetic input, or the port's own
    bool keyboard = false;
  };

  void select_events();
  std::shared_ptr<const KeymapCheck> reload_key_table();
  void take_new_key_map();
  void settle_new_keyboard();
  void on_keyboard_switch(int master, int source);
  void check_remembered_table();
  bool switch_queued();
  void on_xkb(const XkbEvent& event);
  void on_master_switch(const XIDeviceChangedEvent& event);
  void refresh_devices();
  void wake();
  void reconcile_capture();
  void on_raw(const XIRawEvent& raw);
  void on_key(const XIRawEvent& raw, bool press);
  void on_button(const XIRawEvent& raw, bool press);
  void on_motion(const XIRawEvent& raw);
  void after_verdict(bool press, HookVerdict verdict);

  Display* display_;
  int xi_opcode_;
  LiveKeyTable& keys_;
  int xkb_event_ = -1;  // the XKB extension's event code on this connection
  Ledger& ledger_;
  SnapGrab& snap_;
  CaptureGrabs capture_;
  int wake_fd_;

  std::atomic<bool> stopping_{false};
  std::atomic<bool> capture_expected_{false};
  std::atomic<bool> listening_{false};

  // Owned by the hook thread.
  KeyboardHookProc keyboard_ = nullptr;
  MouseHookProc mouse_ = nullptr;
  std::unordered_map<int, Device> devices_;
  bool key_held_[256] = {};
  // The core keyboard takes the key map of the keyboard it last had a key from, so it switches at
  // every trigger (the user's keyboard, then the port's synthetic one) and the table must follow.
  // The table each keyboard had last time is put in force at once, with no round trip before the
  // key that caused the switch, and read again from the server shortly after (a keyboard's own map
  // may change unannounced while the core keyboard follows another).
  std::unordered_map<int, std::shared_ptr<const KeymapCheck>> remembered_tables_;  // by keyboard
  int core_keyboard_ = -1;        // the core keyboard's device, once a switch named it
  int switching_master_ = -1;     // the core keyboard, from its new-keyboard notice to the event after it
  int new_map_request_ = 0;       // that notice's request code
  int table_keyboard_ = -1;       // the keyboard the table in force is for, -1 when not known
  bool table_unchecked_ = false;  // the table in force is a remembered one, not yet read again
  std::chrono::steady_clock::time_point table_check_at_;  // when it is read again
  std::unordered_map<int, std::set<std::uint32_t>> buttons_down_;  // physical devices' buttons
};

}  // namespace qm::platform::x11
