#pragma once
// What the system charges for the hand-overs between the engine's threads, measured in the run that
// reports the engine's own figures: a thread that sleeps and is woken; two such threads in a chain
// (the hook wakes the dispatcher, which wakes the player); the same two woken side by side by one
// thread, until the later of them runs (the hook wakes the dispatcher and rouses a parked player,
// and the start waits for both). Each with the engine's wake word, and with a condition variable.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/wake_word.hpp"

namespace qm::bench {

using WakeClock = std::chrono::steady_clock;

struct CvWaiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool go = false;
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return go; });
    go = false;
  }
  void wake() {
    {
      std::lock_guard lock(mutex);
      go = true;
    }
    cv.notify_one();
  }
};

struct WordWaiter {
  engine::WakeWord word{0};
  void wait() {
    while (word.load(std::memory_order_acquire) == 0) word.wait(0);
    word.store(0);
  }
  void wake() {
    word.store(1, std::memory_order_release);
    word.wake_one();
  }
};

template <typename Waiter>
void print_wakes_with(const char* primitive, int samples, std::chrono::microseconds idle) {
  enum Road { kOne, kChain, kSideBySide };
  for (const Road road : {kOne, kChain, kSideBySide}) {
    Waiter first, second;
    std::atomic<std::int64_t> woke{0};
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> first_woke{0};  // side by side: when the first woke
    std::thread a([&] {
      for (;;) {
        first.wait();
        if (stop) return;
        if (road == kChain) {
          second.wake();
        } else {
          first_woke = WakeClock::now().time_since_epoch().count();
        }
      }
    });
    std::thread b;
    if (road != kOne) {
      b = std::thread([&] {
        for (;;) {
          second.wait();
          if (stop) return;
          woke = WakeClock::now().time_since_epoch().count();
        }
      });
    }
    std::vector<double> latency;
    for (int i = 0; i < samples; ++i) {
      std::this_thread::sleep_for(idle);  // the waiters are asleep again, as long as on the road measured
      woke = 0;
      first_woke = 0;
      const auto t0 = WakeClock::now();
      first.wake();
      if (road == kSideBySide) second.wake();
      if (road == kOne) {
        while (first_woke.load() == 0) std::this_thread::yield();
        woke = first_woke.load();
      } else {
        while (woke.load() == 0 || (road == kSideBySide && first_woke.load() == 0)) std::this_thread::yield();
      }
      const std::int64_t later = std::max(woke.load(), first_woke.load());
      latency.push_back(std::chrono::duration<double, std::micro>(WakeClock::time_point(WakeClock::duration(later)) - t0).count());
    }
    stop = true;
    first.wake();
    if (road != kOne) second.wake();
    a.join();
    if (b.joinable()) b.join();
    const char* what = road == kOne ? "one wake of a sleeping thread" : road == kChain ? "two wakes in a chain" : "the later of two woken side by side";
    std::sort(latency.begin(), latency.end());
    const auto at = [&](double q) { return latency[std::min(latency.size() - 1, static_cast<std::size_t>(q * latency.size()))]; };
    std::printf("%-58s median %10.3f us   p99 %10.3f us   max %10.3f us\n", (std::string("reference (") + primitive + "): " + what).c_str(),
                at(0.5), at(0.99), latency.back());
  }
}

// `idle`: how long the threads sleep before each wake, as on the road these figures stand beside
// (the deeper the processors sleep meanwhile, the longer a wake takes).
inline void print_wake_references(int samples, std::chrono::microseconds idle) {
  print_wakes_with<WordWaiter>("wake word", samples, idle);
  print_wakes_with<CvWaiter>("condition variable", samples, idle);
}

}  // namespace qm::bench
