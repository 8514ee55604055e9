// The hooks, SendInput and MapVirtualKeyW on a real desktop (Windows, or Wine on a display): records
// sent through the port come back through both hooks with their fields, and a swallowed one never
// reaches the window in the foreground.
#include "platform/win32/input.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qm::platform::win32 {
namespace {

constexpr std::uint64_t kTag = 0xFEDC'BA98'7654'3210ULL;  // all 64 bits must survive the trip

// What the test hook procedures saw; they are plain functions, like the engine's.
struct Seen {
  std::mutex lock;
  std::vector<std::pair<std::uint64_t, KeyboardHookRecord>> keys;
  std::vector<std::pair<std::uint64_t, MouseHookRecord>> mouse;
  std::uint32_t swallow_scan = 0;         // keyboard records with this scan code are swallowed
  std::uint32_t swallow_mouse_msg = 0;    // mouse messages with this number are swallowed
};
Seen& seen() {
  static Seen s;
  return s;
}

HookVerdict keyboard_proc(std::int32_t nCode, std::uint64_t wParam, const KeyboardHookRecord& record) {
  if (nCode < 0) return HookVerdict::PassOn;
  std::lock_guard lock(seen().lock);
  seen().keys.emplace_back(wParam, record);
  return record.scanCode == seen().swallow_scan ? HookVerdict::Swallow : HookVerdict::PassOn;
}

HookVerdict mouse_proc(std::int32_t nCode, std::uint64_t wParam, const MouseHookRecord& record) {
  if (nCode < 0 || wParam == WM_MOUSEMOVE) return HookVerdict::PassOn;
  std::lock_guard lock(seen().lock);
  seen().mouse.emplace_back(wParam, record);
  return wParam == seen().swallow_mouse_msg ? HookVerdict::Swallow : HookVerdict::PassOn;
}

// A foreground window that keeps what it receives, with the extra information of each message.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::uint64_t extra;
};

class TargetWindow {
 public:
  TargetWindow() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = &TargetWindow::proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"QmPortTestTarget";
    RegisterClassW(&cls);
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST, cls.lpszClassName, L"port test", WS_POPUP | WS_VISIBLE, 100, 100, 300,
                            200, nullptr, nullptr, cls.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
    SetCursorPos(250, 200);
    pump_for(std::chrono::milliseconds(50));
  }
  ~TargetWindow() { DestroyWindow(hwnd_); }

  bool pump_until(const std::function<bool(const std::vector<Received>&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (done(received)) return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return false;
  }
  void pump_for(std::chrono::milliseconds span) {
    pump_until([](const auto&) { return false; }, span);
  }

  std::vector<Received> received;

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TargetWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const bool input = (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                       (message >= WM_LBUTTONDOWN && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL);
    if (self != nullptr && input)
      self->received.push_back({message, wParam, lParam, static_cast<std::uint64_t>(GetMessageExtraInfo())});
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
};

class Win32Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard lock(seen().lock);
      seen().keys.clear();
      seen().mouse.clear();
    }
    hook_thread_ = std::thread([this] { port_.run_hooks(keyboard_proc, mouse_proc); });
    for (int i = 0; i < 5000 && !port_.hooks_installed(); ++i) Sleep(1);
    ASSERT_TRUE(port_.hooks_installed());
  }
  void TearDown() override {
    port_.stop_hooks();
    hook_thread_.join();
  }
  void key(std::uint16_t scan, bool press, bool extended = false) {
    KeyboardInput input;
    input.wScan = scan;
    input.dwFlags = kKeyeventfScanCode | (press ? 0 : kKeyeventfKeyUp) | (extended ? kKeyeventfExtendedKey : 0);
    input.dwExtraInfo = kTag;
    port_.send_keyboard(input);
  }

  Win32Input port_;
  std::thread hook_thread_;
};

TEST_F(Win32Hooks, KeyRecordsPassBothWaysAndASwallowedOneReachesNoWindow) {
  TargetWindow window;
  seen().swallow_scan = 0x30;  // B
  key(0x1E, true);             // A
  key(0x1E, false);
  key(0x30, true);
  key(0x30, false);
  key(0x1D, true, true);  // right Ctrl
  key(0x1D, false, true);
  const auto scan_of = [](const Received& r) { return (static_cast<std::uint32_t>(r.lParam) >> 16) & 0xFF; };
  ASSERT_TRUE(window.pump_until([&](const auto& got) {
    return !got.empty() && got.back().message == WM_KEYUP && scan_of(got.back()) == 0x1D;
  }));

  {
    std::lock_guard lock(seen().lock);
    ASSERT_EQ(seen().keys.size(), 6u);
    const std::pair<std::uint64_t, std::uint32_t> expected[] = {{WM_KEYDOWN, 0x1E}, {WM_KEYUP, 0x1E},
                                                                {WM_KEYDOWN, 0x30}, {WM_KEYUP, 0x30},
                                                                {WM_KEYDOWN, 0x1D}, {WM_KEYUP, 0x1D}};
    for (std::size_t i = 0; i < 6; ++i) {
      const auto& [message, record] = seen().keys[i];
      EXPECT_EQ(message, expected[i].first) << i;
      EXPECT_EQ(record.scanCode, expected[i].second) << i;
      EXPECT_EQ(record.dwExtraInfo, kTag) << i;
      EXPECT_TRUE(record.flags & kLlkhfInjected) << i;
      EXPECT_EQ((record.flags & kLlkhfExtended) != 0, i >= 4) << i;
    }
  }

  std::vector<std::uint32_t> scans;
  for (const auto& r : window.received) {
    if (r.message != WM_KEYDOWN && r.message != WM_KEYUP) continue;
    scans.push_back(scan_of(r));
    EXPECT_EQ(r.extra, kTag);
    EXPECT_EQ((static_cast<std::uint32_t>(r.lParam) >> 24) & 1, scan_of(r) == 0x1D ? 1u : 0u);
  }
  EXPECT_EQ(scans, (std::vector<std::uint32_t>{0x1E, 0x1E, 0x1D, 0x1D}));
}

TEST_F(Win32Hooks, MouseRecordsCarryButtonAndTagAndASwallowedOneReachesNoWindow) {
  TargetWindow window;
  seen().swallow_mouse_msg = WM_MBUTTONDOWN;
  const auto click = [&](std::uint32_t flags, std::uint32_t data) {
    MouseInput input;
    input.dwFlags = flags;
    input.mouseData = data;
    input.dwExtraInfo = kTag;
    port_.send_mouse(input);
  };
  click(kMouseeventfXDown, kXButton2);
  click(kMouseeventfXUp, kXButton2);
  click(kMouseeventfMiddleDown, 0);
  click(kMouseeventfMiddleUp, 0);
  ASSERT_TRUE(window.pump_until(
      [](const auto& got) { return !got.empty() && got.back().message == WM_MBUTTONUP; }));

  {
    std::lock_guard lock(seen().lock);
    ASSERT_EQ(seen().mouse.size(), 4u);
    EXPECT_EQ(seen().mouse[0].first, static_cast<std::uint64_t>(WM_XBUTTONDOWN));
    EXPECT_EQ(seen().mouse[0].second.mouseData >> 16, kXButton2);
    EXPECT_EQ(seen().mouse[1].first, static_cast<std::uint64_t>(WM_XBUTTONUP));
    for (const auto& [message, record] : seen().mouse) {
      EXPECT_EQ(record.dwExtraInfo, kTag);
      EXPECT_TRUE(record.flags & kLlmhfInjected);
    }
  }
  std::vector<UINT> messages;
  for (const auto& r : window.received) {
    messages.push_back(r.message);
    EXPECT_EQ(r.extra, kTag);
  }
  EXPECT_EQ(messages, (std::vector<UINT>{WM_XBUTTONDOWN, WM_XBUTTONUP, WM_MBUTTONUP}));
  EXPECT_EQ(HIWORD(window.received.at(0).wParam), XBUTTON2);
}

TEST(Win32Input, MapsVirtualKeysToScanCodes) {
  Win32Input port;
  // The E0 prefix of extended keys is never part of the answer; the sender flags those keys itself.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {'A', 0x1E}, {VK_ESCAPE, 0x01}, {VK_F6, 0x40}, {VK_RCONTROL, 0x1D}, {VK_RIGHT, 0x4D}, {VK_END, 0x4F}};
  for (const auto& [vk, scan] : cases) EXPECT_EQ(port.map_vk_to_scan(vk), scan) << "vk " << vk;
}

TEST(Win32Input, StopWithoutARunningLoopIsRefused) {
  Win32Input port;
  EXPECT_FALSE(port.stop_hooks());
}

}  // namespace
}  // namespace qm::platform::win32
