#include <gtest/gtest.h>
// After the test framework: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/process_end.hpp"
#include "platform/linux/x11/key_table.hpp"
#include "platform/linux/x11/keymap_check.hpp"
#include "platform/linux/x11/x11_input_port.hpp"
#include "x11_test_support.hpp"

namespace qm::platform::x11 {
namespace {

using namespace std::chrono_literals;
using test::brief;
using test::eventually;

constexpr std::uint64_t kTag = 0x5445'5354'5441'4721ULL;

// Hook procedures of the shape the engine's have, recording what they see. They are plain function
// pointers, so what they need is reached through one pointer that the fixture sets.
struct Seen {
  bool key;
  std::uint64_t message;
  KeyboardHookRecord keyboard;
  MouseHookRecord mouse;
};

struct Hooks {
  std::mutex mutex;
  std::vector<Seen> seen;
  InputPort* port = nullptr;
  // A bind capture as the engine answers one: the first press is swallowed and ends it.
  std::atomic<bool> capturing{false};
  // The snap mouse as the engine does it.
  std::atomic<bool> snap{false};
  std::atomic<bool> right_held{false};
  std::vector<std::thread> clicks;

  std::vector<Seen> copy() {
    std::lock_guard lock(mutex);
    return seen;
  }
  void clear() {
    std::lock_guard lock(mutex);
    seen.clear();
  }
};
Hooks* g_hooks = nullptr;

bool is_press(std::uint64_t message) {
  return message == kWmKeyDown || message == kWmSysKeyDown || message == kWmLButtonDown || message == kWmRButtonDown ||
         message == kWmMButtonDown || message == kWmXButtonDown;
}

HookVerdict keyboard_proc(std::int32_t, std::uint64_t message, const KeyboardHookRecord& record) {
  {
    std::lock_guard lock(g_hooks->mutex);
    g_hooks->seen.push_back({true, message, record, {}});
  }
  if (record.dwExtraInfo == kTag) return HookVerdict::PassOn;
  if (record.vkCode == 0x23) return HookVerdict::PassOn;
  if (g_hooks->capturing.load()) {
    if (is_press(message)) g_hooks->capturing.store(false);
    return HookVerdict::Swallow;
  }
  return HookVerdict::PassOn;
}

void snap_click(InputPort* port) {
  port->send_mouse({0, 0, 0, kMouseeventfRightUp, 0, kTag});
  port->send_mouse({0, 0, 0, kMouseeventfLeftDown, 0, kTag});
  std::this_thread::sleep_for(25ms);
  port->send_mouse({0, 0, 0, kMouseeventfLeftUp, 0, kTag});
}

HookVerdict mouse_proc(std::int32_t, std::uint64_t message, const MouseHookRecord& record) {
  {
    std::lock_guard lock(g_hooks->mutex);
    g_hooks->seen.push_back({false, message, {}, record});
  }
  if (record.dwExtraInfo == kTag || (record.flags & kLlmhfInjected)) return HookVerdict::PassOn;
  if (message == kWmMouseWheel || message == kWmMouseHWheel || message == kWmMouseMove) return HookVerdict::PassOn;
  if (g_hooks->capturing.load()) {
    if (is_press(message)) g_hooks->capturing.store(false);
    return HookVerdict::Swallow;
  }
  if (message == kWmRButtonDown) g_hooks->right_held = true;
  if (message == kWmRButtonUp) g_hooks->right_held = false;
  if (message == kWmLButtonDown && g_hooks->snap && g_hooks->right_held) {
    g_hooks->clicks.emplace_back(snap_click, g_hooks->port);
    return HookVerdict::Swallow;
  }
  return HookVerdict::PassOn;
}

constexpr unsigned kA = 38, kB = 56, kEsc = 9, kEnd = 115, kLeftAlt = 64, kF4 = 70;

class X11Port : public testing::Test {
 protected:
  void SetUp() override {
    display_ = test::test_display();
    if (!display_) GTEST_SKIP() << "no test display (QM_X11_TEST_DISPLAY); scripts/test-x11.sh provides one";
    recorder_ = std::make_unique<test::Recorder>(display_);
    physical_ = std::make_unique<test::Physical>(display_);
    port_ = make_x11_input(display_);
    ASSERT_TRUE(port_);
    hooks_.port = port_.get();
    g_hooks = &hooks_;
    hook_thread_ = std::thread([this] { port_->run_hooks(keyboard_proc, mouse_proc); });
    ASSERT_TRUE(eventually([&] { return port_->hooks_listening(); }));
  }

  void TearDown() override {
    if (!port_) return;
    for (auto& click : hooks_.clicks) click.join();
    port_->stop_hooks();
    hook_thread_.join();
    port_.reset();
    g_hooks = nullptr;
  }

  void send_key(std::uint32_t vk, bool press, std::uint64_t tag = kTag) {
    std::uint32_t scan = port_->map_vk_to_scan(vk);
    std::uint32_t flags = kKeyeventfScanCode | (press ? 0 : kKeyeventfKeyUp) | ((scan & 0xFF00) == 0xE000 ? kKeyeventfExtendedKey : 0);
    port_->send_keyboard({0, static_cast<std::uint16_t>(scan & 0xFF), flags, 0, tag});
  }

  // What the procedures saw once `count` records have come, after a quiet window: more would show too.
  std::vector<Seen> hooks_after(std::size_t count) {
    if (!eventually([&] { return hooks_.copy().size() >= count; }))
      ADD_FAILURE() << "the hook procedures saw " << hooks_.copy().size() << " of " << count << " records";
    test::quiet_window();
    return hooks_.copy();
  }

  // The procedures saw `message`.
  bool hooks_saw(std::uint64_t message) {
    const auto seen = hooks_.copy();
    return std::any_of(seen.begin(), seen.end(), [&](const Seen& one) { return one.message == message; });
  }

  // The port holds the keyboard and the pointer for a capture, or holds neither.
  void expect_capture_grabs(bool held) {
    ASSERT_TRUE(recorder_->wait_for_grabs(held, held))
        << (held ? "the port did not take the keyboard and the pointer for the capture"
                 : "the port did not let go of the keyboard and the pointer after the capture");
  }

  const char* display_ = nullptr;
  std::unique_ptr<test::Recorder> recorder_;
  std::unique_ptr<test::Physical> physical_;
  std::unique_ptr<X11Input> port_;
  Hooks hooks_;
  std::thread hook_thread_;
};

// The fixed table against the symbols the server's key map puts on each key code.
TEST_F(X11Port, KeyTableAgreesWithTheServersKeyMap) {
  EXPECT_TRUE(port_->key_table_problems().empty());
  Display* display = XOpenDisplay(display_);
  struct Case {
    std::uint32_t vk;
    KeySym sym;
  };
  std::vector<Case> cases = {
      {0x41, XK_a}, {0x5A, XK_z}, {0x30, XK_0}, {0x39, XK_9}, {0xBA, XK_semicolon}, {0xC0, XK_grave},
      {0xDE, XK_apostrophe}, {0xDC, XK_backslash}, {0x08, XK_BackSpace}, {0x09, XK_Tab}, {0x0D, XK_Return},
      {0x1B, XK_Escape}, {0x20, XK_space}, {0x14, XK_Caps_Lock}, {0x13, XK_Pause}, {0x2C, XK_Print},
      {0x91, XK_Scroll_Lock}, {0x21, XK_Prior}, {0x22, XK_Next}, {0x23, XK_End}, {0x24, XK_Home},
      {0x25, XK_Left}, {0x26, XK_Up}, {0x27, XK_Right}, {0x28, XK_Down}, {0x2D, XK_Insert}, {0x2E, XK_Delete},
      {0xA0, XK_Shift_L}, {0xA1, XK_Shift_R}, {0xA2, XK_Control_L}, {0xA3, XK_Control_R}, {0xA4, XK_Alt_L},
      {0x5B, XK_Super_L}, {0x5C, XK_Super_R}, {0x5D, XK_Menu}, {0x90, XK_Num_Lock}, {0x6F, XK_KP_Divide},
      {0x6A, XK_KP_Multiply}, {0x6D, XK_KP_Subtract}, {0x6B, XK_KP_Add},
  };
  // F13 to F24 are on their own key codes, but the usual key maps give them multimedia symbols.
  for (std::uint32_t i = 0; i < 12; ++i) cases.push_back({0x70 + i, static_cast<KeySym>(XK_F1 + i)});
  // The keypad digits carry their number at the second level (NumLock on).
  const KeySym keypad[] = {XK_KP_0, XK_KP_1, XK_KP_2, XK_KP_3, XK_KP_4, XK_KP_5, XK_KP_6, XK_KP_7, XK_KP_8, XK_KP_9};
  for (std::uint32_t i = 0; i < 10; ++i) {
    auto scan = port_->map_vk_to_scan(0x60 + i);
    auto evdev = KeyTable::evdev_for_record_scan(scan, false);
    ASSERT_TRUE(evdev);
    EXPECT_EQ(XkbKeycodeToKeysym(display, static_cast<KeyCode>(*evdev + 8), 0, 1), keypad[i]) << "keypad " << i;
  }
  for (const Case& c : cases) {
    auto scan = port_->map_vk_to_scan(c.vk);
    auto evdev = KeyTable::evdev_for_record_scan(scan, false);
    ASSERT_TRUE(evdev) << std::hex << c.vk;
    EXPECT_EQ(XkbKeycodeToKeysym(display, static_cast<KeyCode>(*evdev + 8), 0, 0), c.sym)
        << "vk 0x" << std::hex << c.vk << " on key code " << std::dec << *evdev + 8;
  }
  XCloseDisplay(display);
}

// Swaps the symbols of the A and Q keys on the server, as the French layout has them, and back.
class SwapAQ {
 public:
  explicit SwapAQ(Display* display) : display_(display) {
    KeySym* a = XGetKeyboardMapping(display_, 38, 1, &per_key_);
    a_.assign(a, a + per_key_);
    XFree(a);
    KeySym* q = XGetKeyboardMapping(display_, 24, 1, &per_key_);
    q_.assign(q, q + per_key_);
    XFree(q);
  }
  ~SwapAQ() { restore(); }
  void swap() { apply(q_, a_); }
  void restore() { apply(a_, q_); }

 private:
  void apply(std::vector<KeySym>& on_a, std::vector<KeySym>& on_q) {
    XChangeKeyboardMapping(display_, 38, per_key_, on_a.data(), 1);
    XChangeKeyboardMapping(display_, 24, per_key_, on_q.data(), 1);
    XSync(display_, False);
  }
  Display* display_;
  int per_key_ = 0;
  std::vector<KeySym> a_, q_;
};

// The layout moves the virtual-key codes of letters with their symbols, as Windows derives those
// codes from the layout.
TEST(X11Keymap, LetterCodesFollowTheLayout) {
  const char* name = test::test_display();
  if (!name) GTEST_SKIP() << "no test display";
  Display* display = XOpenDisplay(name);
  ASSERT_TRUE(display);
  KeymapCheck swapped, restored;
  {
    SwapAQ layout(display);
    layout.swap();
    swapped = check_key_table(display);
    layout.restore();
    restored = check_key_table(display);
  }
  XCloseDisplay(display);

  EXPECT_EQ(swapped.table.evdev_for_vk(0x41), 16u);
  EXPECT_EQ(swapped.table.evdev_for_vk(0x51), 30u);
  EXPECT_EQ(swapped.table.vk_for_evdev(16), 0x41u);
  EXPECT_EQ(swapped.table.scan_for_vk(0x41), 0x10u);
  EXPECT_EQ(swapped.moved.size(), 2u);
  EXPECT_TRUE(restored.moved.empty());
  EXPECT_TRUE(restored.missing.empty());
}

// Whether the keyboard `device` (an XInput device, or XkbUseCoreKbd) repeats held keys.
bool repeats(Display* display, unsigned device) {
  XkbDescPtr desc = XkbAllocKeyboard();
  desc->device_spec = static_cast<unsigned short>(device);
  XkbGetControls(display, XkbAllControlsMask, desc);
  const bool on = desc->ctrls->enabled_ctrls & XkbRepeatKeysMask;
  XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
  return on;
}

// The core keyboard's own keyboard and the one whose key map and controls it has now.
struct CoreKeyboard {
  int synthetic = -1;
  int source = -1;
};
CoreKeyboard core_keyboard(Display* display) {
  CoreKeyboard core;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  for (int i = 0; i < count; ++i) {
    if (std::string_view(devices[i].name) == "Virtual core XTEST keyboard") core.synthetic = devices[i].deviceid;
    if (devices[i].use != XIMasterKeyboard) continue;
    for (int c = 0; c < devices[i].num_classes; ++c)
      if (devices[i].classes[c]->type == XIKeyClass) core.source = devices[i].classes[c]->sourceid;
  }
  XIFreeDeviceInfo(devices);
  return core;
}

// Whether the synthetic keyboard repeats held keys.
bool synthetic_keyboard_repeats(const char* name) {
  Display* display = XOpenDisplay(name);
  const bool on = repeats(display, static_cast<unsigned>(core_keyboard(display).synthetic));
  XCloseDisplay(display);
  return on;
}

// Whether the core keyboard, which repeats by its own controls, repeats while it follows the
// synthetic keyboard. (While it follows another, the port turns its repeat off at the next switch
// to the synthetic keyboard: no notice comes before.)
bool core_repeats_synthetic_keys(const char* name) {
  Display* display = XOpenDisplay(name);
  const CoreKeyboard core = core_keyboard(display);
  const bool on = core.source == core.synthetic && repeats(display, XkbUseCoreKbd);
  XCloseDisplay(display);
  return on;
}

// Holds a key down, as the user would, past the server's repeat delay and a few repeats.
void hold_past_repeat_delay(const char* name) {
  Display* display = XOpenDisplay(name);
  XkbDescPtr desc = XkbAllocKeyboard();
  desc->device_spec = XkbUseCoreKbd;
  XkbGetControls(display, XkbRepeatKeysMask, desc);
  const auto hold = std::chrono::milliseconds(desc->ctrls->repeat_delay + 4 * desc->ctrls->repeat_interval);
  XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
  XCloseDisplay(display);
  std::this_thread::sleep_for(hold);
}

// Off while a port runs; on again when it goes and when the process exits without unwinding, as
// the program does when it closes.
TEST(X11SyntheticRepeat, IsTurnedBackOnWhenThePortGoesAndAtExit) {
  const char* name = test::test_display();
  if (!name) GTEST_SKIP() << "no test display";
  ASSERT_TRUE(synthetic_keyboard_repeats(name));
  {
    auto port = make_x11_input(name);
    ASSERT_TRUE(port);
    EXPECT_FALSE(synthetic_keyboard_repeats(name));
  }
  EXPECT_TRUE(synthetic_keyboard_repeats(name));

  // The process ends the program's way: no destructors, no exit handlers, only the quick-exit ones.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* leaked = make_x11_input(name).release();
    linux_port::end_process(leaked && !synthetic_keyboard_repeats(name) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(synthetic_keyboard_repeats(name));
}

// A layout switched while the program runs: the port follows it, both ways.
TEST_F(X11Port, LayoutChangeIsFollowed) {
  Display* display = XOpenDisplay(display_);
  {
    SwapAQ layout(display);
    layout.swap();
    EXPECT_TRUE(eventually([&] { return port_->map_vk_to_scan(0x41) == 0x10; }));
    physical_->tap(24);  // the key that now carries "a"
    auto seen = hooks_after(2);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].keyboard.vkCode, 0x41u);
    layout.restore();
    EXPECT_TRUE(eventually([&] { return port_->map_vk_to_scan(0x41) == 0x1E; }));
  }
  XCloseDisplay(display);
}

// The core keyboard takes the map of the keyboard it has a key from, so it switches whenever the
// user's keys and synthetic ones take turn (at every trigger), and the port keeps each keyboard's
// table for the next switch: a layout switched after such turns is followed too, both ways.
TEST_F(X11Port, LayoutChangeIsFollowedAfterTheKeyboardsTookTurns) {
  Display* display = XOpenDisplay(display_);
  ASSERT_TRUE(display);
  const auto take_turns = [&] {
    hooks_.clear();
    physical_->tap(kB);
    send_key(0x42, true);
    send_key(0x42, false);
    EXPECT_EQ(hooks_after(4).size(), 4u);
    hooks_.clear();
  };
  {
    take_turns();
    SwapAQ layout(display);
    layout.swap();
    EXPECT_TRUE(eventually([&] { return port_->map_vk_to_scan(0x41) == 0x10; }));
    physical_->tap(24);  // the key that now carries "a", read after a switch from the synthetic keyboard
    auto seen = hooks_after(2);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].keyboard.vkCode, 0x41u);
    take_turns();
    EXPECT_EQ(port_->map_vk_to_scan(0x41), 0x10u);
    layout.restore();
    EXPECT_TRUE(eventually([&] { return port_->map_vk_to_scan(0x41) == 0x1E; }));
    take_turns();
    physical_->tap(kA);
    seen = hooks_after(2);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].keyboard.vkCode, 0x41u);
  }
  XCloseDisplay(display);
}

TEST_F(X11Port, SyntheticKeysReachTheApplicationAndComeBackTagged) {
  struct Case {
    std::uint32_t vk;
    unsigned keycode;
    std::uint32_t scan;
    bool extended;
  };
  const Case cases[] = {
      {0x41, 38, 0x1E, false},  {0x31, 10, 0x02, false},  {0x74, 71, 0x3F, false}, {0x27, 114, 0x4D, true},
      {0xA3, 105, 0x1D, true},  {0x6F, 106, 0x35, true},  {0x90, 77, 0x45, false},  {0xBA, 47, 0x27, false},
      {0x87, 202, 0x76, false}, {0x23, 115, 0x4F, true},
  };
  std::string expected;
  for (const Case& c : cases) {
    send_key(c.vk, true);
    send_key(c.vk, false);
    expected += (expected.empty() ? "" : " ") + ("K+" + std::to_string(c.keycode)) + " K-" + std::to_string(c.keycode);
  }
  EXPECT_EQ(brief(recorder_->wait_for(std::size(cases) * 2)), expected);

  auto seen = hooks_after(std::size(cases) * 2);
  ASSERT_EQ(seen.size(), std::size(cases) * 2);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Case& c = cases[i / 2];
    SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << c.vk);
    EXPECT_TRUE(seen[i].key);
    EXPECT_EQ(seen[i].message, i % 2 == 0 ? kWmKeyDown : kWmKeyUp);
    EXPECT_EQ(seen[i].keyboard.vkCode, c.vk);
    EXPECT_EQ(seen[i].keyboard.scanCode, c.scan);
    EXPECT_EQ(seen[i].keyboard.flags, kLlkhfInjected | (c.extended ? kLlkhfExtended : 0));
    EXPECT_EQ(seen[i].keyboard.dwExtraInfo, kTag);
  }
}

// A synthetic key held down stands for one press, as on the other platform: no auto-repeat.
TEST_F(X11Port, HeldSyntheticKeyDoesNotRepeat) {
  send_key(0x41, true);
  hold_past_repeat_delay(display_);
  send_key(0x41, false);
  EXPECT_EQ(brief(recorder_->received(2)), "K+38 K-38");
}

// Desktops turn repeat on for the master keyboard and all its keyboards at once (a settings
// service at login, `xset r on`, a new key map); the server repeats by the master's controls.
TEST_F(X11Port, HeldSyntheticKeyDoesNotRepeatAfterRepeatIsTurnedOnForEveryKeyboard) {
  Display* other = XOpenDisplay(display_);
  ASSERT_TRUE(other);
  struct Case {
    const char* what;
    bool physical_key_last;  // the master follows the physical keyboard when repeat is turned on
    std::function<void()> turn_on;
  };
  const Case cases[] = {
      {"core auto-repeat mode, after a synthetic key", false,
       [&] {
         XKeyboardControl control{};
         control.auto_repeat_mode = AutoRepeatModeOn;
         XChangeKeyboardControl(other, KBAutoRepeatMode, &control);
       }},
      {"core auto-repeat mode, after a physical key", true,
       [&] {
         XKeyboardControl control{};
         control.auto_repeat_mode = AutoRepeatModeOn;
         XChangeKeyboardControl(other, KBAutoRepeatMode, &control);
       }},
      {"XKB controls of the core keyboard", false,
       [&] { XkbChangeEnabledControls(other, XkbUseCoreKbd, XkbRepeatKeysMask, XkbRepeatKeysMask); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    send_key(0x42, true);
    send_key(0x42, false);
    if (c.physical_key_last) physical_->tap(kB);
    recorder_->wait_for(c.physical_key_last ? 4 : 2);
    c.turn_on();
    XSync(other, False);
    // The port sees the change come round and turns the synthetic side off again.
    ASSERT_TRUE(eventually([&] { return !core_repeats_synthetic_keys(display_); }))
        << "the core keyboard kept repeating the synthetic keyboard's keys";
    recorder_->clear();
    send_key(0x41, true);
    hold_past_repeat_delay(display_);
    send_key(0x41, false);
    EXPECT_EQ(brief(recorder_->received(2)), "K+38 K-38");
  }
  XCloseDisplay(other);
}

// The user's own keyboard keeps its repeat, before and after the port's keys.
TEST_F(X11Port, PhysicalKeysStillRepeat) {
  Display* other = XOpenDisplay(display_);
  XkbChangeEnabledControls(other, XkbUseCoreKbd, XkbRepeatKeysMask, XkbRepeatKeysMask);
  XSync(other, False);
  XCloseDisplay(other);
  ASSERT_TRUE(eventually([&] { return !core_repeats_synthetic_keys(display_); }))
      << "the core keyboard kept repeating the synthetic keyboard's keys";
  send_key(0x42, true);
  send_key(0x42, false);
  recorder_->received(2);
  recorder_->clear();
  physical_->key(kA, true);
  hold_past_repeat_delay(display_);
  physical_->key(kA, false);
  auto received = recorder_->after_quiet_period();
  std::size_t presses = 0;
  for (const auto& event : received) presses += event.type == KeyPress && event.code == kA;
  EXPECT_GT(presses, 1u) << brief(received);
}

TEST_F(X11Port, PhysicalAndOtherProgramsKeysAreNotOwn) {
  test::OtherProgram other(display_);
  physical_->tap(kA);
  other.key(kB, true);
  other.key(kB, false);
  // Keys of ours between the other program's: the ledger tells them apart.
  other.key(kB, true);
  send_key(0x41, true);
  other.key(kB, false);
  send_key(0x41, false);
  ASSERT_TRUE(eventually([&] { return hooks_.copy().size() >= 8; }));
  physical_->key(kLeftAlt, true);
  physical_->tap(kF4);
  physical_->key(kLeftAlt, false);

  auto seen = hooks_after(12);
  ASSERT_EQ(seen.size(), 12u);
  // Physical keys: not injected, no tag.
  EXPECT_EQ(seen[0].message, kWmKeyDown);
  EXPECT_EQ(seen[1].message, kWmKeyUp);
  for (int i : {0, 1}) {
    EXPECT_EQ(seen[i].keyboard.vkCode, 0x41u);
    EXPECT_EQ(seen[i].keyboard.flags, 0u);
    EXPECT_EQ(seen[i].keyboard.dwExtraInfo, 0u);
  }
  // The two programs' requests travel on different connections, so their order may change on the
  // way; which key is whose may not.
  int others = 0, ours = 0;
  for (int i = 2; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].keyboard.flags, kLlkhfInjected);
    if (seen[i].keyboard.vkCode == 0x42) {
      ++others;
      EXPECT_EQ(seen[i].keyboard.dwExtraInfo, 0u);
    } else {
      ++ours;
      EXPECT_EQ(seen[i].keyboard.vkCode, 0x41u);
      EXPECT_EQ(seen[i].keyboard.dwExtraInfo, kTag);
    }
  }
  EXPECT_EQ(others, 4);
  EXPECT_EQ(ours, 2);
  // Alt makes system keys, as Windows reports them.
  const std::pair<std::uint64_t, std::uint32_t> alt_f4[] = {
      {kWmSysKeyDown, 0xA4}, {kWmSysKeyDown, 0x73}, {kWmSysKeyUp, 0x73}, {kWmSysKeyUp, 0xA4}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[8 + i].message, alt_f4[i].first);
    EXPECT_EQ(seen[8 + i].keyboard.vkCode, alt_f4[i].second);
  }
}

TEST_F(X11Port, MouseButtonsAndWheel) {
  test::OtherProgram other(display_);
  // The Xvfb mouse has three buttons: the X buttons and the wheel come from another program.
  for (unsigned button : {1u, 3u, 2u}) {
    physical_->button(button, true);
    physical_->button(button, false);
  }
  // Each source in turn: the server may reorder requests of different connections.
  ASSERT_TRUE(eventually([&] { return hooks_.copy().size() >= 6; }));
  for (unsigned button : {8u, 9u, 4u, 5u, 1u}) {
    other.button(button, true);
    other.button(button, false);
  }
  ASSERT_TRUE(eventually([&] { return hooks_.copy().size() >= 14; }));
  port_->send_mouse({0, 0, kXButton1, kMouseeventfXDown, 0, kTag});
  port_->send_mouse({0, 0, kXButton1, kMouseeventfXUp, 0, kTag});
  port_->send_mouse({0, 0, kXButton2, kMouseeventfXDown, 0, kTag});
  port_->send_mouse({0, 0, kXButton2, kMouseeventfXUp, 0, kTag});
  port_->send_mouse({0, 0, 0, kMouseeventfMiddleDown, 0, kTag});
  port_->send_mouse({0, 0, 0, kMouseeventfMiddleUp, 0, kTag});

  auto seen = hooks_after(20);
  ASSERT_EQ(seen.size(), 20u);
  struct Expect {
    std::uint64_t message;
    std::uint32_t data, flags;
    std::uint64_t extra;
  };
  const Expect expected[] = {
      {kWmLButtonDown, 0, 0, 0},  {kWmLButtonUp, 0, 0, 0},  {kWmRButtonDown, 0, 0, 0}, {kWmRButtonUp, 0, 0, 0},
      {kWmMButtonDown, 0, 0, 0},  {kWmMButtonUp, 0, 0, 0},
      {kWmXButtonDown, 1u << 16, kLlmhfInjected, 0}, {kWmXButtonUp, 1u << 16, kLlmhfInjected, 0},
      {kWmXButtonDown, 2u << 16, kLlmhfInjected, 0}, {kWmXButtonUp, 2u << 16, kLlmhfInjected, 0},
      {kWmMouseWheel, 120u << 16, kLlmhfInjected, 0}, {kWmMouseWheel, 0xFF88u << 16, kLlmhfInjected, 0},
      {kWmLButtonDown, 0, kLlmhfInjected, 0}, {kWmLButtonUp, 0, kLlmhfInjected, 0},
      {kWmXButtonDown, 1u << 16, kLlmhfInjected, kTag}, {kWmXButtonUp, 1u << 16, kLlmhfInjected, kTag},
      {kWmXButtonDown, 2u << 16, kLlmhfInjected, kTag}, {kWmXButtonUp, 2u << 16, kLlmhfInjected, kTag},
      {kWmMButtonDown, 0, kLlmhfInjected, kTag}, {kWmMButtonUp, 0, kLlmhfInjected, kTag},
  };
  for (std::size_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(seen[i].key);
    EXPECT_EQ(seen[i].message, expected[i].message);
    EXPECT_EQ(seen[i].mouse.mouseData, expected[i].data);
    EXPECT_EQ(seen[i].mouse.flags, expected[i].flags);
    EXPECT_EQ(seen[i].mouse.dwExtraInfo, expected[i].extra);
  }
  auto received = brief(recorder_->received(22));
  EXPECT_EQ(received, "B+1 B-1 B+3 B-3 B+2 B-2 B+8 B-8 B+9 B-9 B+4 B-4 B+5 B-5 B+1 B-1 B+8 B-8 B+9 B-9 B+2 B-2");
}

// While a capture is armed the application gets nothing; its first press ends it.
TEST_F(X11Port, CaptureSwallowsKeysUntilAnswered) {
  port_->expect_swallowing(InputPort::Swallowing::BindCapture, true);
  hooks_.capturing = true;
  expect_capture_grabs(true);
  physical_->key(kEnd, true);  // End passes the hook, but the grab has it: see the README
  physical_->key(kEnd, false);
  physical_->key(kA, true);  // captured
  ASSERT_TRUE(eventually([&] { return !hooks_.capturing.load(); })) << "the press did not reach the capture";
  expect_capture_grabs(false);  // the port lets go right after the procedure returns
  physical_->key(kA, false);
  physical_->tap(kB);
  EXPECT_EQ(brief(recorder_->received(3)), "K-38 K+56 K-56");
}

// Another program's key (an on-screen keyboard, a remote desktop, xdotool) answers the capture as
// the user's would; the keyboard and the pointer are the applications' again right after.
TEST_F(X11Port, CaptureAnsweredByAnotherProgramsKeyLetsGoOfTheDevices) {
  test::OtherProgram other(display_);
  port_->expect_swallowing(InputPort::Swallowing::BindCapture, true);
  hooks_.capturing = true;
  expect_capture_grabs(true);
  other.key(kA, true);  // captured
  ASSERT_TRUE(eventually([&] { return !hooks_.capturing.load(); })) << "the other program's press did not reach the capture";
  expect_capture_grabs(false);
  other.key(kA, false);
  physical_->tap(kB);
  physical_->button(1, true);
  physical_->button(1, false);
  EXPECT_EQ(brief(recorder_->received(5)), "K-38 K+56 K-56 B+1 B-1");
}

TEST_F(X11Port, CaptureSwallowsButtonsEvenWhenArmedDuringAClick) {
  physical_->button(1, true);  // the application holds the pointer: the grab has to wait
  ASSERT_TRUE(eventually([&] { return hooks_.copy().size() == 1; })) << "the press did not reach the hook";
  port_->expect_swallowing(InputPort::Swallowing::BindCapture, true);
  hooks_.capturing = true;
  ASSERT_TRUE(recorder_->wait_for_grabs(true, false)) << "the port did not take the keyboard while the button was down";
  test::quiet_window();
  ASSERT_TRUE(recorder_->wait_for_grabs(true, false)) << "the port took the pointer from a held button";
  physical_->button(1, false);
  expect_capture_grabs(true);  // the application let go of the pointer: the port's next try has it
  physical_->button(2, true);  // captured
  ASSERT_TRUE(eventually([&] { return !hooks_.capturing.load(); })) << "the press did not reach the capture";
  expect_capture_grabs(false);
  physical_->button(2, false);
  physical_->button(3, true);
  physical_->button(3, false);
  EXPECT_EQ(brief(recorder_->received(5)), "B+1 B-1 B-2 B+3 B-3");
}

TEST_F(X11Port, CancelledCaptureLetsInputThrough) {
  port_->expect_swallowing(InputPort::Swallowing::BindCapture, true);
  expect_capture_grabs(true);
  port_->expect_swallowing(InputPort::Swallowing::BindCapture, false);
  expect_capture_grabs(false);
  physical_->tap(kA);
  physical_->button(1, true);
  physical_->button(1, false);
  EXPECT_EQ(brief(recorder_->received(4)), "K+38 K-38 B+1 B-1");
}

// Right held, left clicked: the application sees the right button let go and a left click in its
// place, and the cursor still follows the mouse.
TEST_F(X11Port, SnapMouseReplacesTheLeftPress) {
  port_->expect_swallowing(InputPort::Swallowing::SnapMouse, true);
  hooks_.snap = true;
  physical_->button(3, true);
  ASSERT_TRUE(eventually([&] { return hooks_.right_held.load(); })) << "the right press did not reach the hook";
  ASSERT_TRUE(eventually([&] { return physical_->mouse_held(); })) << "the port did not hold the mouse";
  physical_->button(1, true);
  // One snap click at a time: the application has the first before the user clicks again.
  EXPECT_EQ(brief(recorder_->wait_for(4)), "B+3 B-3 B+1 B-1");
  physical_->button(1, false);
  physical_->button(1, true);
  physical_->button(1, false);
  EXPECT_EQ(recorder_->wait_for(6).size(), 6u) << "the second snap click did not reach the application";
  // The mouse is held, but the cursor follows it and the middle button still reaches the application.
  Display* display = XOpenDisplay(display_);
  auto pointer = [&] {
    Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned mask;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
    return std::pair{x, y};
  };
  const auto before = pointer();
  physical_->move(-40, -30);
  EXPECT_TRUE(eventually([&] { return pointer() != before; }));
  const auto after = pointer();
  XCloseDisplay(display);
  EXPECT_LT(after.first, before.first);
  EXPECT_LT(after.second, before.second);
  physical_->button(2, true);
  physical_->button(2, false);
  EXPECT_EQ(recorder_->wait_for(8).size(), 8u) << "the middle click did not reach the application";
  physical_->button(3, false);
  ASSERT_TRUE(eventually([&] { return !hooks_.right_held.load(); })) << "the right release did not reach the hook";
  // The port lets go of the mouse right after the procedure returns.
  ASSERT_TRUE(eventually([&] { return !physical_->mouse_held(); })) << "the port kept the mouse";
  physical_->button(1, true);  // snap no longer applies
  physical_->button(1, false);
  auto received = recorder_->received(10);
  EXPECT_EQ(brief(received), "B+3 B-3 B+1 B-1 B+1 B-1 B+2 B-2 B+1 B-1") << describe(received);
  // The procedures see the user's clicks and the two snap clicks, nothing the port added to get
  // them through: one right press, two synthetic right releases.
  int right_presses = 0, own_right_releases = 0;
  for (const Seen& seen : hooks_.copy()) {
    right_presses += seen.message == kWmRButtonDown;
    own_right_releases += seen.message == kWmRButtonUp && seen.mouse.dwExtraInfo == kTag;
  }
  EXPECT_EQ(right_presses, 1);
  EXPECT_EQ(own_right_releases, 2);
}

// Buttons the server still counts as down, as an application asking for the pointer sees them.
unsigned buttons_down(const char* name) {
  Display* display = XOpenDisplay(name);
  Window root, child;
  int x, y, wx, wy;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  XCloseDisplay(display);
  return mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
}

// Holding the mouse must never leave a button down in an application: a right click with no left
// click in it, and a left button already down when the right one is pressed.
TEST_F(X11Port, SnapMouseLeavesNoButtonDown) {
  port_->expect_swallowing(InputPort::Swallowing::SnapMouse, true);
  hooks_.snap = true;
  physical_->button(3, true);
  ASSERT_TRUE(eventually([&] { return hooks_.right_held.load(); })) << "the right press did not reach the hook";
  ASSERT_TRUE(eventually([&] { return physical_->mouse_held(); })) << "the port did not hold the mouse";
  physical_->button(3, false);
  ASSERT_TRUE(eventually([&] { return !physical_->mouse_held(); })) << "the port kept the mouse";
  EXPECT_EQ(brief(recorder_->received(2)), "B+3 B-3");
  EXPECT_EQ(buttons_down(display_), 0u);

  recorder_->clear();
  hooks_.clear();
  physical_->button(1, true);
  physical_->button(3, true);
  ASSERT_TRUE(eventually([&] { return hooks_.right_held.load(); })) << "the right press did not reach the hook";
  ASSERT_TRUE(eventually([&] { return physical_->mouse_held(); })) << "the port did not hold the mouse";
  physical_->button(1, false);
  // The left release comes while the port holds the mouse.
  ASSERT_TRUE(eventually([&] { return hooks_saw(kWmLButtonUp); })) << "the left release did not reach the hook";
  physical_->button(3, false);
  ASSERT_TRUE(eventually([&] { return !physical_->mouse_held(); })) << "the port kept the mouse";
  auto received = recorder_->after_quiet_period();
  EXPECT_EQ(buttons_down(display_), 0u) << describe(received);
  int balance = 0;
  for (const auto& e : received) balance += e.type == ButtonPress ? 1 : -1;
  EXPECT_EQ(balance, 0) << describe(received);
}

}  // namespace
}  // namespace qm::platform::x11
