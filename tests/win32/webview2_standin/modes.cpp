#include "modes.hpp"

#include <atomic>
#include <cstdio>
#include <string>

#include "log.hpp"
#include "sdk.hpp"

namespace standin {
namespace {

// Keys by scan code (the extended ones from 0x100): the program sends scan codes, which Wine
// passes on with virtual key 0, so the system's key state by virtual key cannot tell them.
std::atomic<bool> held[0x200];

LRESULT CALLBACK watch_key(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    const unsigned index = (key->scanCode & 0xFF) | ((key->flags & LLKHF_EXTENDED) ? 0x100 : 0);
    held[index].store(message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

DWORD WINAPI run_key_watch(LPVOID) {
  if (!SetWindowsHookExW(WH_KEYBOARD_LL, watch_key, GetModuleHandleW(nullptr), 0)) {
    log_line("KEYS cannot watch the keyboard (error " + std::to_string(GetLastError()) + ")");
    return 0;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace

bool mode_is(std::wstring_view mode) {
  wchar_t text[64] = {};
  const DWORD length = GetEnvironmentVariableW(L"QM_STANDIN_MODE", text, 64);
  return length > 0 && length < 64 && mode == text;
}

void watch_keys() {
  static const bool started = [] {
    HANDLE thread = CreateThread(nullptr, 0, run_key_watch, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
    return thread != nullptr;
  }();
  (void)started;
}

void log_keys_down(std::string_view when) {
  std::string keys;
  for (unsigned index = 0; index < 0x200; ++index)
    if (held[index].load()) {
      char name[16];
      std::snprintf(name, sizeof name, "sc%s%02X", index & 0x100 ? "E0" : "", index & 0xFF);
      keys += (keys.empty() ? "" : ",") + std::string(name);
    }
  log_line("KEYS-DOWN " + std::string(when) + " " + (keys.empty() ? "-" : keys));
}

}  // namespace standin
