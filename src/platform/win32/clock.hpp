#pragma once
// The clock port on Windows: the performance counter, Sleep, the pause instruction, timeBeginPeriod.
#include <cstdint>

#include "platform/clock_port.hpp"

namespace qm::platform::win32 {

class Win32Clock final : public ClockPort {
 public:
  Win32Clock();
  std::chrono::nanoseconds now() override;
  // Rounds up to whole milliseconds, so a sleep never ends before the asked time.
  void sleep_for(std::chrono::nanoseconds duration) override;
  void spin_hint() override;
  void request_1ms_timer_resolution() override;

 private:
  std::uint64_t frequency_ = 1;
};

}  // namespace qm::platform::win32
