#include "engine/wake_word.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qm::test {
namespace {

TEST(WakeWord, EveryChangeReachesItsSleeperWhateverTheTiming) {
  // Two threads hand a turn back and forth, each sleeping until the word shows its own: one lost
  // wake-up leaves both asleep for ever. Some turns come at once, some once the other sleeps.
  engine::WakeWord word{0};
  constexpr std::uint32_t kTurns = 20000;
  std::thread odd([&] {
    for (std::uint32_t turn = 1; turn < kTurns; turn += 2) {
      while (word.load() != turn) word.wait(turn - 1);
      if (turn % 3 == 0) std::this_thread::yield();
      word.store(turn + 1);
      word.wake_one();
    }
  });
  for (std::uint32_t turn = 0; turn < kTurns; turn += 2) {
    while (word.load() != turn) word.wait(turn - 1);
    word.store(turn + 1);
    word.wake_one();
  }
  odd.join();
  EXPECT_EQ(word.load(), kTurns);
}

TEST(WakeWord, WakeAllReachesEverySleeperAndAChangedWordIsNotWaitedFor) {
  engine::WakeWord word{0};
  word.wait(1);  // holds 0, not 1: returns at once
  std::atomic<int> woken{0};
  std::vector<std::thread> sleepers;
  for (int i = 0; i < 4; ++i) {
    sleepers.emplace_back([&] {
      word.wait(0);
      ++woken;
    });
  }
  word.store(1);
  word.wake_all();
  for (auto& sleeper : sleepers) sleeper.join();
  EXPECT_EQ(woken.load(), 4);
}

}  // namespace
}  // namespace qm::test
