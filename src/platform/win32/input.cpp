#include "platform/win32/input.hpp"

#include <windows.h>

namespace qm::platform::win32 {

static_assert(sizeof(INPUT) == 40, "SendInput is given the size of one 64-bit INPUT record");
static_assert(WH_KEYBOARD_LL == 13 && WH_MOUSE_LL == 14);
static_assert(INPUT_KEYBOARD == 1 && INPUT_MOUSE == 0);

namespace {

// Windows calls a low-level hook procedure with no context of ours, on the thread that installed it.
// The portable procedures therefore ride on that thread: run_hooks stores them here before it
// installs the hooks, and only the adapters below, running on the same thread, read them.
struct PortableProcs {
  KeyboardHookProc keyboard = nullptr;
  MouseHookProc mouse = nullptr;
};
thread_local PortableProcs t_procs;

LRESULT CALLBACK keyboard_adapter(int nCode, WPARAM wParam, LPARAM lParam) {
  KeyboardHookRecord record;
  // A negative code carries no record of ours to read; the portable procedure passes it on.
  if (nCode >= 0 && lParam != 0) {
    const auto& raw = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    record = {raw.vkCode, raw.scanCode, raw.flags, raw.time, static_cast<std::uint64_t>(raw.dwExtraInfo)};
  }
  if (t_procs.keyboard != nullptr &&
      t_procs.keyboard(nCode, static_cast<std::uint64_t>(wParam), record) == HookVerdict::Swallow)
    return 1;
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

LRESULT CALLBACK mouse_adapter(int nCode, WPARAM wParam, LPARAM lParam) {
  MouseHookRecord record;
  if (nCode >= 0 && lParam != 0) {
    const auto& raw = *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    record = {raw.pt.x, raw.pt.y, static_cast<std::uint32_t>(raw.mouseData), raw.flags, raw.time,
              static_cast<std::uint64_t>(raw.dwExtraInfo)};
  }
  if (t_procs.mouse != nullptr &&
      t_procs.mouse(nCode, static_cast<std::uint64_t>(wParam), record) == HookVerdict::Swallow)
    return 1;
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

}  // namespace

void Win32Input::run_hooks(KeyboardHookProc keyboard, MouseHookProc mouse) {
  t_procs = {keyboard, mouse};
  HMODULE module = GetModuleHandleW(nullptr);
  // Thread id 0: every thread of the desktop. A hook that is refused leaves that input unwatched.
  HHOOK keyboard_hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_adapter, module, 0);
  HHOOK mouse_hook = SetWindowsHookExW(WH_MOUSE_LL, mouse_adapter, module, 0);
  hook_thread_id_.store(GetCurrentThreadId());
  hooks_installed_.store(keyboard_hook != nullptr && mouse_hook != nullptr);

  // The hook procedures are called on this thread while it waits in GetMessageW.
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  UnhookWindowsHookEx(keyboard_hook);
  UnhookWindowsHookEx(mouse_hook);
  hooks_installed_.store(false);
  hook_thread_id_.store(0);
  t_procs = {};
}

bool Win32Input::stop_hooks() {
  const DWORD thread = hook_thread_id_.load();
  if (thread == 0) return false;
  // The thread's message queue may not exist yet right after the hooks went in; it soon does.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (PostThreadMessageW(thread, WM_QUIT, 0, 0)) return true;
    Sleep(1);
  }
  return false;
}

void Win32Input::send_keyboard(const KeyboardInput& input) {
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = input.wVk;
  record.ki.wScan = input.wScan;
  record.ki.dwFlags = input.dwFlags;
  record.ki.time = input.time;
  record.ki.dwExtraInfo = static_cast<ULONG_PTR>(input.dwExtraInfo);
  (void)SendInput(1, &record, sizeof(INPUT));
}

void Win32Input::send_mouse(const MouseInput& input) {
  INPUT record{};
  record.type = INPUT_MOUSE;
  record.mi.dx = input.dx;
  record.mi.dy = input.dy;
  record.mi.mouseData = input.mouseData;
  record.mi.dwFlags = input.dwFlags;
  record.mi.time = input.time;
  record.mi.dwExtraInfo = static_cast<ULONG_PTR>(input.dwExtraInfo);
  (void)SendInput(1, &record, sizeof(INPUT));
}

std::uint32_t Win32Input::map_vk_to_scan(std::uint32_t vk) { return MapVirtualKeyW(vk, MAPVK_VK_TO_VSC); }

}  // namespace qm::platform::win32
