#include "shell/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qm::shell {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, TwoTasksRunAtTheSameTime) {
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  std::atomic<int> met{0};
  {
    TaskPool pool(2);
    for (int i = 0; i < 2; ++i)
      pool.spawn([&] {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        // Each task waits for the other; with one worker at a time the first would time out alone.
        if (changed.wait_for(lock, 10s, [&] { return arrived == 2; })) ++met;
      });
  }
  EXPECT_EQ(met.load(), 2);
}

TEST(TaskPool, DestructionRunsEveryStartedTaskAndSurvivesAThrowingOne) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(1);
    pool.spawn([] { throw std::runtime_error("task fault"); });
    for (int i = 0; i < 50; ++i) pool.spawn([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 50);
}

TEST(TaskPool, HasAtLeastTwoWorkersByDefault) { EXPECT_GE(TaskPool::default_worker_count(), 2u); }

}  // namespace
}  // namespace qm::shell
