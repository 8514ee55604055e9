#include "platform/linux/clock.hpp"

#include <cerrno>
#include <ctime>
#include <thread>

namespace qm::platform::linux_port {

namespace {
constexpr long kNanosPerSecond = 1'000'000'000;

timespec to_timespec(std::chrono::nanoseconds t) {
  const auto count = t.count();
  return timespec{static_cast<time_t>(count / kNanosPerSecond), static_cast<long>(count % kNanosPerSecond)};
}
}  // namespace

std::chrono::nanoseconds LinuxClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void LinuxClock::sleep_for(std::chrono::nanoseconds duration) {
  if (duration <= std::chrono::nanoseconds::zero()) return;
  // An absolute deadline: a signal that interrupts the sleep does not stretch it when it resumes.
  const timespec deadline = to_timespec(now() + duration);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void LinuxClock::spin_hint() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#else
  std::this_thread::yield();
#endif
}

}  // namespace qm::platform::linux_port
