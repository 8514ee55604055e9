#pragma once
// The standard library's steady clock behind the clock port, for tests whose threads need real time.
#include <chrono>
#include <thread>

#include "platform/clock_port.hpp"

namespace qm::test {

class SteadyClock final : public platform::ClockPort {
 public:
  std::chrono::nanoseconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
  void sleep_for(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
  void spin_hint() override { std::this_thread::yield(); }
  void request_1ms_timer_resolution() override {}
};

}  // namespace qm::test
