#pragma once
// What the system charges for the hand-overs between the engine's threads, measured in the run that
// reports the engine's own figures: a thread that sleeps and is woken; two such threads in a chain
// (the hook wakes the dispatcher, which wakes the player); the same two woken side by side by one
// thread, until the later of them runs (the hook wakes the dispatcher and wakes a parked player early,
// and the start waits for both). Each with the engine's futex word, with C++20's std::atomic wait, and
// with a condition variable.
//
// Left alone, the scheduler soon runs such a sleeper on its waker's processor, where it starts when
// the waker yields: the wake sends no interrupt to another processor. The engine's player is woken
// where it last ran, an idle processor other than the hook's, and on a virtual machine that
// interrupt is the costly part of a wake (the waker's system call leaves the guest to send it, and
// the sleeper's processor must be brought back from its halt). So one more reference keeps the
// sleeper off the waker's processor, and each line says on which processor its sleepers ran.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/futex_word.hpp"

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
  engine::FutexWord word{0};
  void wait() {
    while (word.load(std::memory_order_acquire) == 0) word.wait(0);
    word.store(0);
  }
  void wake() {
    word.store(1, std::memory_order_release);
    word.wake_one();
  }
};

// C++20's own wait on an atomic: the well-known primitive the engine's word stands in for.
struct AtomicWaiter {
  std::atomic<std::uint32_t> word{0};
  void wait() {
    while (word.load(std::memory_order_acquire) == 0) word.wait(0);
    word.store(0);
  }
  void wake() {
    word.store(1, std::memory_order_release);
    word.notify_one();
  }
};

template <typename Waiter>
void print_wakes_with(const char* primitive, int samples, std::chrono::microseconds idle) {
  enum Path { kOne, kChain, kSideBySide };
  for (const Path path : {kOne, kChain, kSideBySide}) {
    Waiter first, second;
    std::atomic<std::int64_t> woke{0};
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> first_woke{0};  // side by side: when the first woke
    // The processors the two sleepers ran on when woken.
    std::atomic<int> a_on{-1};
    std::atomic<int> b_on{-1};
    std::thread a([&] {
      for (;;) {
        first.wait();
        if (stop) return;
        if (path == kChain) {
          a_on = sched_getcpu();
          second.wake();
        } else {
          a_on = sched_getcpu();
          first_woke = WakeClock::now().time_since_epoch().count();
        }
      }
    });
    std::thread b;
    if (path != kOne) {
      b = std::thread([&] {
        for (;;) {
          second.wait();
          if (stop) return;
          b_on = sched_getcpu();
          woke = WakeClock::now().time_since_epoch().count();
        }
      });
    }
    std::vector<double> latency;
    int same = 0;  // samples whose sleeper ran on its waker's processor (side by side: both did)
    for (int i = 0; i < samples; ++i) {
      std::this_thread::sleep_for(idle);  // the waiters are asleep again, as long as on the path measured
      woke = 0;
      first_woke = 0;
      a_on = -1;
      b_on = -1;
      const int waker_on = sched_getcpu();
      const auto t0 = WakeClock::now();
      first.wake();
      if (path == kSideBySide) second.wake();
      if (path == kOne) {
        while (first_woke.load() == 0) std::this_thread::yield();
        woke = first_woke.load();
      } else {
        while (woke.load() == 0 || (path == kSideBySide && first_woke.load() == 0)) std::this_thread::yield();
      }
      const std::int64_t later = std::max(woke.load(), first_woke.load());
      same += path == kOne         ? a_on.load() == waker_on
              : path == kChain     ? b_on.load() == a_on.load()
                                   : a_on.load() == waker_on && b_on.load() == waker_on;
      latency.push_back(std::chrono::duration<double, std::micro>(WakeClock::time_point(WakeClock::duration(later)) - t0).count());
    }
    stop = true;
    first.wake();
    if (path != kOne) second.wake();
    a.join();
    if (b.joinable()) b.join();
    const char* what = path == kOne ? "one wake of a sleeping thread" : path == kChain ? "two wakes in a chain" : "the later of two woken side by side";
    std::sort(latency.begin(), latency.end());
    const auto at = [&](double q) { return latency[std::min(latency.size() - 1, static_cast<std::size_t>(q * latency.size()))]; };
    std::printf("%-58s median %10.3f us   p99 %10.3f us   max %10.3f us   on the waker's processor %3d%%\n",
                (std::string("reference (") + primitive + "): " + what).c_str(), at(0.5), at(0.99), latency.back(),
                100 * same / samples);
  }
}

// One wake of a thread that may run on any processor but the waker's, which the waker keeps to
// for the measure: the path of the hook's wake of a parked player. Also times the waker's own call.
inline void print_wake_across_processors(int samples, std::chrono::microseconds idle) {
  cpu_set_t before;
  if (pthread_getaffinity_np(pthread_self(), sizeof before, &before) != 0) return;
  const int here = sched_getcpu();
  cpu_set_t waker;
  CPU_ZERO(&waker);
  CPU_SET(here, &waker);
  cpu_set_t others = before;
  CPU_CLR(here, &others);
  if (CPU_COUNT(&others) == 0 || pthread_setaffinity_np(pthread_self(), sizeof waker, &waker) != 0) {
    std::printf("reference (futex word): one wake on another processor: no other processor to use\n");
    return;
  }
  WordWaiter sleeper_word;
  std::atomic<std::int64_t> woke{0};
  std::atomic<bool> stop{false};
  std::thread sleeper([&] {
    (void)pthread_setaffinity_np(pthread_self(), sizeof others, &others);
    for (;;) {
      sleeper_word.wait();
      if (stop) return;
      woke = WakeClock::now().time_since_epoch().count();
    }
  });
  std::vector<double> latency, call;
  for (int i = 0; i < samples; ++i) {
    // A short idle is waited awake, as the trigger benchmark's thread is, just woken by a stop note
    // (a sleep that short would take the timer's slack on top).
    if (idle < std::chrono::milliseconds(1)) {
      const auto until = WakeClock::now() + idle;
      while (WakeClock::now() < until) std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(idle);
    }
    woke = 0;
    const auto t0 = WakeClock::now();
    sleeper_word.wake();
    const auto t1 = WakeClock::now();
    while (woke.load() == 0) std::this_thread::yield();
    latency.push_back(std::chrono::duration<double, std::micro>(WakeClock::time_point(WakeClock::duration(woke.load())) - t0).count());
    call.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  stop = true;
  sleeper_word.wake();
  sleeper.join();
  (void)pthread_setaffinity_np(pthread_self(), sizeof before, &before);
  for (auto* line : {&latency, &call}) {
    std::vector<double>& v = *line;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
    const char* what = line == &latency ? "reference (futex word): one wake of a thread on another processor"
                                        : "  of which the waker's own call (the hook pays this)";
    std::printf("%-58s median %10.3f us   p99 %10.3f us   max %10.3f us\n", what, at(0.5), at(0.99), v.back());
  }
}

// `idle`: how long the threads sleep before each wake, as on the path these figures stand beside
// (the deeper the processors sleep meanwhile, the longer a wake takes).
inline void print_wake_references(int samples, std::chrono::microseconds idle) {
  print_wakes_with<WordWaiter>("futex word", samples, idle);
  print_wake_across_processors(samples, idle);
  print_wakes_with<AtomicWaiter>("std::atomic wait", samples, idle);
  print_wakes_with<CvWaiter>("condition variable", samples, idle);
}

}  // namespace qm::bench
