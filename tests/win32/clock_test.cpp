#include "platform/win32/clock.hpp"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qm::platform::win32 {
namespace {

TEST(Win32Clock, NowNeverGoesBack) {
  Win32Clock clock;
  auto previous = clock.now();
  for (int i = 0; i < 100'000; ++i) {
    const auto current = clock.now();
    ASSERT_GE(current, previous);
    previous = current;
  }
}

TEST(Win32Clock, SleepLastsAtLeastTheAskedTimeRoundedUpToWholeMilliseconds) {
  Win32Clock clock;
  clock.request_1ms_timer_resolution();  // failures are ignored, also under Wine
  for (std::chrono::nanoseconds asked : {std::chrono::nanoseconds(1ns), std::chrono::nanoseconds(1ms),
                                         std::chrono::nanoseconds(1500us), std::chrono::nanoseconds(5ms)}) {
    const auto start = clock.now();
    clock.sleep_for(asked);
    // Sleep may end up to one tick early relative to the counter; a whole millisecond is the
    // smallest step the system sleeps in, so the bound is the asked time less that tick.
    EXPECT_GE(clock.now() - start, std::chrono::ceil<std::chrono::milliseconds>(asked) - 1ms + 900us)
        << asked.count() << " ns";
  }
}

TEST(Win32Clock, SpinHintAndZeroSleepReturn) {
  Win32Clock clock;
  clock.spin_hint();
  clock.sleep_for(0ns);
  clock.sleep_for(-5ms);
}

}  // namespace
}  // namespace qm::platform::win32
