#include "platform/win32/power_throttling.hpp"

#include <windows.h>

namespace qm::platform::win32 {

bool opt_out_of_timer_resolution_throttling() {
  // Looked up at run time: SetProcessInformation is missing before Windows 8, and a static import
  // would stop the program from loading there at all.
  using SetProcessInformationFn = BOOL(WINAPI*)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return false;
  auto set_information =
      reinterpret_cast<SetProcessInformationFn>(reinterpret_cast<void*>(GetProcAddress(kernel32, "SetProcessInformation")));
  if (set_information == nullptr) return false;

  PROCESS_POWER_THROTTLING_STATE state{};
  state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
  state.ControlMask = PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
  state.StateMask = 0;  // the bit under control, cleared: never throttle the timer resolution
  return set_information(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof(state)) != FALSE;
}

}  // namespace qm::platform::win32
