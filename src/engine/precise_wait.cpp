#include "engine/precise_wait.hpp"

#include <chrono>

namespace qm::engine {

void precise_wait(platform::ClockPort& clock, std::uint32_t ms, const std::atomic<bool>* run_flag) {
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  constexpr nanoseconds kSpinPhase = milliseconds(2);
  constexpr nanoseconds kSleepStep = milliseconds(1);
  // 64-bit nanoseconds hold the largest wait, 2^32 - 1 ms, about 50 days, with room to spare.
  const nanoseconds target = milliseconds(ms);
  const nanoseconds start = clock.now();

  // The time test comes before the flag test in both phases, so a wait of 0 never reads the flag.
  for (;;) {
    const nanoseconds elapsed = clock.now() - start;
    if (elapsed + kSpinPhase >= target) break;
    if (run_flag != nullptr && !run_flag->load()) return;
    clock.sleep_for(kSleepStep);
  }
  for (;;) {
    const nanoseconds elapsed = clock.now() - start;
    if (elapsed >= target) return;
    if (run_flag != nullptr && !run_flag->load()) return;
    clock.spin_hint();
  }
}

}  // namespace qm::engine
