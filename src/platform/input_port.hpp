#pragma once
// The input port: low-level hooks on the whole desktop, synthetic input, and the key-to-scan-code map.
// Records keep the fields and message numbers that Windows gives low-level hooks, so that each hook
// procedure is written once and every platform feeds it records of the same form.
#include <cstdint>

namespace qm::platform {

// Message numbers of low-level hook calls (the hook's wParam).
inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmKeyUp = 0x0101;
inline constexpr std::uint32_t kWmSysKeyDown = 0x0104;
inline constexpr std::uint32_t kWmSysKeyUp = 0x0105;
inline constexpr std::uint32_t kWmMouseMove = 0x0200;
inline constexpr std::uint32_t kWmLButtonDown = 0x0201;
inline constexpr std::uint32_t kWmLButtonUp = 0x0202;
inline constexpr std::uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr std::uint32_t kWmRButtonDown = 0x0204;
inline constexpr std::uint32_t kWmRButtonUp = 0x0205;
inline constexpr std::uint32_t kWmRButtonDblClk = 0x0206;
inline constexpr std::uint32_t kWmMButtonDown = 0x0207;
inline constexpr std::uint32_t kWmMButtonUp = 0x0208;
inline constexpr std::uint32_t kWmMButtonDblClk = 0x0209;
inline constexpr std::uint32_t kWmMouseWheel = 0x020A;
inline constexpr std::uint32_t kWmXButtonDown = 0x020B;
inline constexpr std::uint32_t kWmXButtonUp = 0x020C;
inline constexpr std::uint32_t kWmXButtonDblClk = 0x020D;
inline constexpr std::uint32_t kWmMouseHWheel = 0x020E;

// MSLLHOOKSTRUCT flags: set by the system on synthetic input from any program.
inline constexpr std::uint32_t kLlmhfInjected = 0x01;
// KBDLLHOOKSTRUCT flags: extended key, injected.
inline constexpr std::uint32_t kLlkhfExtended = 0x01;
inline constexpr std::uint32_t kLlkhfInjected = 0x10;

// What a keyboard hook sees of one key event (KBDLLHOOKSTRUCT).
struct KeyboardHookRecord {
  std::uint32_t vkCode = 0;
  std::uint32_t scanCode = 0;
  std::uint32_t flags = 0;
  std::uint32_t time = 0;
  std::uint64_t dwExtraInfo = 0;
};

// What a mouse hook sees of one mouse event (MSLLHOOKSTRUCT).
struct MouseHookRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t mouseData = 0;
  std::uint32_t flags = 0;
  std::uint32_t time = 0;
  std::uint64_t dwExtraInfo = 0;
};

// A hook procedure ends every call by passing the event on to the next hook or by swallowing it.
enum class HookVerdict { PassOn, Swallow };

using KeyboardHookProc = HookVerdict (*)(std::int32_t nCode, std::uint64_t wParam, const KeyboardHookRecord& record);
using MouseHookProc = HookVerdict (*)(std::int32_t nCode, std::uint64_t wParam, const MouseHookRecord& record);

// KEYBDINPUT flags.
inline constexpr std::uint32_t kKeyeventfExtendedKey = 0x0001;
inline constexpr std::uint32_t kKeyeventfKeyUp = 0x0002;
inline constexpr std::uint32_t kKeyeventfScanCode = 0x0008;

// MOUSEINPUT flags and X-button numbers.
inline constexpr std::uint32_t kMouseeventfLeftDown = 0x0002;
inline constexpr std::uint32_t kMouseeventfLeftUp = 0x0004;
inline constexpr std::uint32_t kMouseeventfRightDown = 0x0008;
inline constexpr std::uint32_t kMouseeventfRightUp = 0x0010;
inline constexpr std::uint32_t kMouseeventfMiddleDown = 0x0020;
inline constexpr std::uint32_t kMouseeventfMiddleUp = 0x0040;
inline constexpr std::uint32_t kMouseeventfXDown = 0x0080;
inline constexpr std::uint32_t kMouseeventfXUp = 0x0100;
inline constexpr std::uint32_t kXButton1 = 1;
inline constexpr std::uint32_t kXButton2 = 2;

// One synthetic keyboard record (an INPUT of type INPUT_KEYBOARD).
struct KeyboardInput {
  std::uint16_t wVk = 0;
  std::uint16_t wScan = 0;
  std::uint32_t dwFlags = 0;
  std::uint32_t time = 0;
  std::uint64_t dwExtraInfo = 0;
};

// One synthetic mouse record (an INPUT of type INPUT_MOUSE).
struct MouseInput {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t mouseData = 0;
  std::uint32_t dwFlags = 0;
  std::uint32_t time = 0;
  std::uint64_t dwExtraInfo = 0;
};

class InputPort {
 public:
  virtual ~InputPort() = default;

  // The hook thread's body: installs both procedures for every thread of the desktop, runs the
  // thread's message loop (the procedures are called on this thread while it waits), and removes
  // both hooks when the loop ends. Returns only when the loop ends.
  virtual void run_hooks(KeyboardHookProc keyboard, MouseHookProc mouse) = 0;

  // Ends a running run_hooks from any thread. False when the request could not be made (on Windows:
  // no loop runs yet, or the quit message could not be posted); the ports that keep the request
  // end a later run_hooks at once.
  virtual bool stop_hooks() = 0;

  // Each call sends exactly one record; the count the system reports back is not looked at.
  virtual void send_keyboard(const KeyboardInput& input) = 0;
  virtual void send_mouse(const MouseInput& input) = 0;

  // The scan code of a virtual-key code (MAPVK_VK_TO_VSC); 0 when the system has none.
  virtual std::uint32_t map_vk_to_scan(std::uint32_t vk) = 0;

  // When the hook procedures may start swallowing. A port whose hooks see input before the
  // applications do (Windows, the simulated desktop) has nothing to do; a port that learns of input
  // only afterwards (X11) must take the devices in advance. Call with true before the engine can
  // answer Swallow for that reason, and with false when it no longer will.
  enum class Swallowing { BindCapture, SnapMouse };
  virtual void expect_swallowing(Swallowing /*reason*/, bool /*on*/) {}
};

}  // namespace qm::platform
