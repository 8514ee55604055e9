#include "platform/win32/clock.hpp"

#include <windows.h>
#include <immintrin.h>
#include <mmsystem.h>

#include "platform/win32/power_throttling.hpp"
#include "platform/win32/qpc_time.hpp"

namespace qm::platform::win32 {

Win32Clock::Win32Clock() {
  LARGE_INTEGER frequency{};
  // Never fails on Windows XP and later; the guard keeps a broken answer from dividing by zero.
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
    frequency_ = static_cast<std::uint64_t>(frequency.QuadPart);
}

std::chrono::nanoseconds Win32Clock::now() {
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  return qpc_ticks_to_duration(static_cast<std::uint64_t>(ticks.QuadPart), frequency_);
}

void Win32Clock::sleep_for(std::chrono::nanoseconds duration) {
  if (duration <= std::chrono::nanoseconds::zero()) {
    Sleep(0);
    return;
  }
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
  // INFINITE (0xFFFFFFFF) would never return, so very long sleeps go in steps below it.
  constexpr long long step = 0xFFFF'FFFELL;
  while (ms > step) {
    Sleep(static_cast<DWORD>(step));
    ms -= step;
  }
  Sleep(static_cast<DWORD>(ms));
}

void Win32Clock::spin_hint() { _mm_pause(); }

void Win32Clock::request_1ms_timer_resolution() {
  (void)timeBeginPeriod(1);
  // Without this, Windows 11 stops honouring the 1 ms request while our windows are minimised,
  // hidden or covered, which is when macros usually run.
  (void)opt_out_of_timer_resolution_throttling();
}

}  // namespace qm::platform::win32
