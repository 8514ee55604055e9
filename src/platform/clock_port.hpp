#pragma once
// The clock port: a monotonic high-resolution clock, a plain thread sleep, the processor's spin-wait
// hint, and the request for a 1 ms system timer resolution.
#include <chrono>

namespace qm::platform {

class ClockPort {
 public:
  virtual ~ClockPort() = default;
  // Monotonic time since an arbitrary origin, exact to the nanosecond.
  virtual std::chrono::nanoseconds now() = 0;
  // An ordinary thread sleep.
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
  // One spin-wait hint (the pause instruction).
  virtual void spin_hint() = 0;
  // Asks the system for a 1 ms timer resolution for the life of the process; failures are ignored.
  virtual void request_1ms_timer_resolution() = 0;
};

}  // namespace qm::platform
