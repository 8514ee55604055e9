#include "engine/precise_wait.hpp"

#include <gtest/gtest.h>

#include "platform/sim/sim_clock.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using engine::precise_wait;
using platform::sim::SimClock;

struct WaitCase {
  std::uint32_t ms;
  std::size_t sleeps;
  std::size_t spins;
};

TEST(PreciseWait, SleepsWhileFarAndSpinsTheLastTwoMilliseconds) {
  // One spin hint takes 1 µs on this clock, so the fine phase of a wait spins 1,000 times per ms.
  const WaitCase cases[] = {{0, 0, 0}, {1, 0, 1000}, {2, 0, 2000}, {3, 1, 2000}, {5, 3, 2000}, {20, 18, 2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    SimClock clock;
    const auto start = clock.now();
    std::atomic<bool> flag{true};
    precise_wait(clock, c.ms, &flag);
    EXPECT_EQ(clock.sleeps().size(), c.sleeps);
    for (const auto sleep : clock.sleeps()) EXPECT_EQ(sleep, 1ms);
    EXPECT_EQ(clock.spins(), c.spins);
    EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(c.ms));
  }
}

TEST(PreciseWait, AFlagAlreadyFalseEndsAtItsFirstTest) {
  for (const std::uint32_t ms : {1u, 2u, 3u, 100u, 4294967295u}) {
    SCOPED_TRACE(ms);
    SimClock clock;
    std::atomic<bool> flag{false};
    precise_wait(clock, ms, &flag);
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_EQ(clock.spins(), 0u);
  }
}

TEST(PreciseWait, AFlagClearedDuringTheWaitEndsItAtTheNextStep) {
  SimClock clock;
  std::atomic<bool> flag{true};
  clock.set_after_sleep([&](std::size_t sleeps) {
    if (sleeps == 10) flag = false;
  });
  precise_wait(clock, 60'000, &flag);
  EXPECT_EQ(clock.sleeps().size(), 10u);
  EXPECT_EQ(clock.spins(), 0u);

  // In the fine phase the flag is read between spins.
  SimClock spinning;
  std::atomic<bool> spin_flag{true};
  spinning.set_after_sleep([&](std::size_t) { spin_flag = false; });
  precise_wait(spinning, 3, &spin_flag);  // one sleep, then the flag is seen at the first fine test
  EXPECT_EQ(spinning.spins(), 0u);
}

TEST(PreciseWait, WithoutAFlagTheWaitLastsTheFullTime) {
  SimClock clock;
  const auto start = clock.now();
  precise_wait(clock, 25);
  EXPECT_EQ(clock.now() - start, 25ms);
}

TEST(PreciseWait, ALateSleepIsNotMadeUpFor) {
  SimClock clock;
  clock.set_sleep_lateness(5ms);
  const auto start = clock.now();
  precise_wait(clock, 10);
  EXPECT_EQ(clock.sleeps().size(), 2u);  // 0 -> 6 -> 12 ms
  EXPECT_EQ(clock.spins(), 0u);
  EXPECT_EQ(clock.now() - start, 12ms);
}

TEST(PreciseWait, TheLongestWaitIsExactWithoutOverflow) {
  SimClock clock;
  const auto start = clock.now();
  const auto target = std::chrono::milliseconds(4294967295u);
  // After the first sleep jump to 1.5 ms before the end: the rest is spun to the nanosecond.
  clock.set_after_sleep([&](std::size_t sleeps) {
    if (sleeps == 1) clock.advance(target - 1500us - (clock.now() - start));
  });
  std::atomic<bool> flag{true};
  precise_wait(clock, 4294967295u, &flag);
  EXPECT_EQ(clock.sleeps().size(), 1u);
  EXPECT_EQ(clock.spins(), 1500u);
  EXPECT_EQ(clock.now() - start, target);
}

}  // namespace
}  // namespace qm::test
