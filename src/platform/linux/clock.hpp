#pragma once
// The clock port on Linux: the monotonic clock, an absolute-deadline sleep on it, and the pause hint.
#include "platform/clock_port.hpp"

namespace qm::platform::linux_port {

class LinuxClock final : public ClockPort {
 public:
  std::chrono::nanoseconds now() override;
  void sleep_for(std::chrono::nanoseconds duration) override;
  void spin_hint() override;
  // Linux timers are not quantised to a tick the way the Windows default is: nothing to ask for.
  void request_1ms_timer_resolution() override {}
};

}  // namespace qm::platform::linux_port
