#include "engine/futex_word.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using engine::FutexWord;

// Sleeps on `word` until it holds at least `target`, or the test gives up on the threads.
void wait_for_at_least(const FutexWord& word, std::uint32_t target, const std::atomic<bool>& abandoned) {
  for (std::uint32_t seen = word.load(); seen < target && !abandoned.load(); seen = word.load()) word.wait(seen);
}

// A lost wake-up leaves a thread asleep for good: the test then says so and wakes every thread
// itself, rather than hanging.
class Rounds {
 public:
  static constexpr std::uint32_t kRounds = 20000;
  static constexpr auto kLimit = 120s;

  // Runs `body` on each thread; true when they all finished before the limit.
  template <typename Body>
  bool run(std::size_t threads, Body body, std::vector<FutexWord*> words) {
    std::atomic<std::size_t> finished{0};
    std::vector<std::thread> running;
    for (std::size_t i = 0; i < threads; ++i)
      running.emplace_back([&, i] {
        body(i);
        finished.fetch_add(1);
      });
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (finished.load() < threads && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    const bool in_time = finished.load() == threads;
    abandoned.store(true);
    while (finished.load() < threads) {
      for (FutexWord* word : words) {
        word->fetch_add(1);
        word->wake_all();
      }
      std::this_thread::sleep_for(1ms);
    }
    for (auto& thread : running) thread.join();
    return in_time;
  }

  std::atomic<bool> abandoned{false};
};

// A sleeper that looks at the word after it changed must not sleep through the change it missed:
// the wait returns with nobody waking it.
TEST(FutexWord, AWordThatNoLongerHoldsTheValueIsNotWaitedFor) {
  FutexWord word{0};
  Rounds rounds;
  const bool in_time = rounds.run(1, [&](std::size_t) { word.wait(1); }, {&word});
  EXPECT_TRUE(in_time) << "wait(1) on a word holding 0 slept until the test woke it";
}

// Two threads hand a count back and forth, each sleeping until the other's next step.
TEST(FutexWord, NoWakeUpIsLostBetweenTwoThreadsTakingTurns) {
  FutexWord ping{0}, pong{0};
  Rounds rounds;
  const bool in_time = rounds.run(
      2,
      [&](std::size_t side) {
        FutexWord& mine = side == 0 ? ping : pong;
        FutexWord& theirs = side == 0 ? pong : ping;
        for (std::uint32_t round = 1; round <= Rounds::kRounds && !rounds.abandoned.load(); ++round) {
          if (side == 1) wait_for_at_least(theirs, round, rounds.abandoned);
          mine.store(round);
          mine.wake_one();
          if (side == 0) wait_for_at_least(theirs, round, rounds.abandoned);
        }
      },
      {&ping, &pong});
  EXPECT_TRUE(in_time) << "a thread slept through a change of the word: ping " << ping.load() << ", pong " << pong.load();
}

// Several sleepers on one word: each change wakes them all.
TEST(FutexWord, WakeAllReachesEverySleeper) {
  constexpr std::size_t kSleepers = 3;
  FutexWord round_word{0}, answers{0};
  Rounds rounds;
  const bool in_time = rounds.run(
      kSleepers + 1,
      [&](std::size_t i) {
        for (std::uint32_t round = 1; round <= Rounds::kRounds / 4 && !rounds.abandoned.load(); ++round) {
          if (i == kSleepers) {
            round_word.store(round);
            round_word.wake_all();
            wait_for_at_least(answers, round * kSleepers, rounds.abandoned);
          } else {
            wait_for_at_least(round_word, round, rounds.abandoned);
            answers.fetch_add(1);
            answers.wake_one();  // only the one who started the round sleeps on the answers
          }
        }
      },
      {&round_word, &answers});
  EXPECT_TRUE(in_time) << "a sleeper missed a round: round " << round_word.load() << ", answers " << answers.load();
}

}  // namespace
}  // namespace qm::test
