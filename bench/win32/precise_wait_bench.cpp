// How late the precise wait ends, read on the performance counter: for each length, the median, p99
// and largest absolute error of many waits, with the 1 ms timer resolution requested as at start-up.
// For comparison, how long a plain 1 ms sleep lasts.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/precise_wait.hpp"
#include "platform/win32/clock.hpp"

namespace {

using std::chrono::nanoseconds;

struct Summary {
  double median_us, p99_us, max_us;
};

Summary summarise(std::vector<nanoseconds> errors) {
  std::sort(errors.begin(), errors.end());
  const auto at = [&](double q) {
    const auto i = static_cast<std::size_t>(q * static_cast<double>(errors.size() - 1) + 0.5);
    return static_cast<double>(errors[i].count()) / 1000.0;
  };
  return {at(0.5), at(0.99), at(1.0)};
}

}  // namespace

int main() {
  qm::platform::win32::Win32Clock clock;
  clock.request_1ms_timer_resolution();

  std::printf("precise_wait, absolute error against the target, microseconds\n");
  std::printf("%8s %8s %10s %10s %10s\n", "ms", "waits", "median", "p99", "max");
  const std::pair<std::uint32_t, int> lengths[] = {{1, 300}, {2, 300}, {5, 200}, {20, 100}, {100, 40}};
  for (const auto& [ms, waits] : lengths) {
    std::vector<nanoseconds> errors;
    errors.reserve(static_cast<std::size_t>(waits));
    const nanoseconds target = std::chrono::milliseconds(ms);
    for (int i = 0; i < waits; ++i) {
      const auto start = clock.now();
      qm::engine::precise_wait(clock, ms);
      const auto error = clock.now() - start - target;
      errors.push_back(error < nanoseconds::zero() ? -error : error);
    }
    const Summary s = summarise(std::move(errors));
    std::printf("%8u %8d %10.1f %10.1f %10.1f\n", ms, waits, s.median_us, s.p99_us, s.max_us);
  }

  std::vector<nanoseconds> sleeps;
  for (int i = 0; i < 200; ++i) {
    const auto start = clock.now();
    clock.sleep_for(std::chrono::milliseconds(1));
    sleeps.push_back(clock.now() - start);
  }
  const Summary s = summarise(std::move(sleeps));
  std::printf("one 1 ms sleep lasts, microseconds: median %.1f, p99 %.1f, max %.1f\n", s.median_us, s.p99_us,
              s.max_us);
  return 0;
}
