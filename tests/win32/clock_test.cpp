#include "platform/win32/clock.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <utility>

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

TEST(Win32Clock, SpinHintAndSleepsOfNoTimeReturnAtOnce) {
  // Each call runs on a thread of its own, so that one that never returns (a negative time taken
  // for an unsigned count of milliseconds sleeps for weeks) fails the test instead of hanging it.
  const std::pair<const char*, void (*)(Win32Clock&)> calls[] = {
      {"spin hint", [](Win32Clock& c) { c.spin_hint(); }},
      {"sleep 0", [](Win32Clock& c) { c.sleep_for(0ns); }},
      {"sleep -5 ms", [](Win32Clock& c) { c.sleep_for(-5ms); }},
      {"sleep of the most negative time", [](Win32Clock& c) { c.sleep_for(std::chrono::nanoseconds::min()); }},
  };
  for (const auto& [name, call] : calls) {
    auto done = std::make_shared<std::promise<std::chrono::nanoseconds>>();
    auto finished = done->get_future();
    std::thread([done, call = call] {
      Win32Clock clock;
      const auto start = clock.now();
      call(clock);
      done->set_value(clock.now() - start);
    }).detach();
    ASSERT_EQ(finished.wait_for(10s), std::future_status::ready) << name << " did not return";
    // No time asked, no wait: the bound only leaves room for a loaded machine.
    EXPECT_LT(finished.get(), 500ms) << name;
  }
}

}  // namespace
}  // namespace qm::platform::win32
