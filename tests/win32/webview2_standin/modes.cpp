#include "modes.hpp"

#include <string>

#include "log.hpp"
#include "sdk.hpp"

namespace standin {

bool mode_is(std::wstring_view mode) {
  wchar_t text[64] = {};
  const DWORD length = GetEnvironmentVariableW(L"QM_STANDIN_MODE", text, 64);
  return length > 0 && length < 64 && mode == text;
}

void log_keys_down(std::string_view when) {
  std::string keys;
  // The mouse buttons' codes (1, 2, 4 to 6) count as keys here too: a macro may hold them.
  for (int vk = 1; vk < 256; ++vk)
    if (GetAsyncKeyState(vk) & 0x8000) keys += (keys.empty() ? "" : ",") + std::to_string(vk);
  log_line("KEYS-DOWN " + std::string(when) + " " + (keys.empty() ? "-" : keys));
}

}  // namespace standin
