#pragma once
// A clock that tests drive. Time moves only when the code under test sleeps or spins, or when the
// test advances it, so waits are exact and instant. In gated mode every sleep also blocks until the
// test lets it end, which steps a periodic thread one period at a time; shutdown() then ends such a
// thread by throwing ClockShutdown out of its sleep.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock_port.hpp"

namespace qm::platform::sim {

// Thrown out of sleep_for once the test has shut the clock down. Tests only.
struct ClockShutdown {};

class SimClock final : public ClockPort {
 public:
  using Timeout = std::chrono::milliseconds;
  static constexpr Timeout kWait{5000};
  enum class Mode { AutoAdvance, Gated };

  explicit SimClock(Mode mode = Mode::AutoAdvance) : mode_(mode) {}

  std::chrono::nanoseconds now() override;
  void sleep_for(std::chrono::nanoseconds duration) override;
  void spin_hint() override;
  void request_1ms_timer_resolution() override;

  // How much time one spin hint takes, and how late every sleep ends.
  void set_spin_step(std::chrono::nanoseconds step);
  void set_sleep_lateness(std::chrono::nanoseconds lateness);
  void advance(std::chrono::nanoseconds by);
  // Called after every sleep with the number of sleeps so far, on the sleeping thread.
  void set_after_sleep(std::function<void(std::size_t)> callback);

  std::size_t reads() const;
  std::size_t spins() const;
  std::vector<std::chrono::nanoseconds> sleeps() const;
  std::size_t resolution_requests() const;

  // Gated mode: waits until `count` sleeps have begun in all.
  bool wait_sleeps_begun(std::size_t count, Timeout timeout = kWait);
  // Gated mode: lets the sleeper that is waiting now finish its sleep, then waits until its thread
  // has begun the next one, so the step in between is complete.
  bool step(Timeout timeout = kWait);
  void shutdown();

 private:
  const Mode mode_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::nanoseconds now_{std::chrono::seconds(1000)};
  std::chrono::nanoseconds spin_step_{std::chrono::microseconds(1)};
  std::chrono::nanoseconds lateness_{0};
  std::size_t reads_ = 0;
  std::size_t spins_ = 0;
  std::size_t resolution_requests_ = 0;
  std::vector<std::chrono::nanoseconds> sleeps_;
  std::size_t sleeps_begun_ = 0;
  std::size_t permits_ = 0;
  bool shut_down_ = false;
  std::function<void(std::size_t)> after_sleep_;
};

}  // namespace qm::platform::sim
