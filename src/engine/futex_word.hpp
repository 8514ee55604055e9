#pragma once
// A 32-bit word that a thread can sleep on until it changes: the engine's one hand-over between
// threads (the input channel, parked players, the announcer).
//
// The system sleeps the thread on the word's own address (a futex on Linux, WaitOnAddress on
// Windows), and each word counts its own sleepers: a sleeper is woken by one system call, and waking
// costs nothing while nobody sleeps on this word. std::atomic's wait and notify do not serve: GCC 12
// spins and yields four times before sleeping and counts sleepers in a table of sixteen slots picked
// by the address's low bits, which every word aligned to a cache line shares, so a wake made a
// system call whenever any such word had a sleeper and two threads woken side by side took several
// times as long as one (measured by the engine benchmark's references); and MinGW-w64's build of it
// on Windows uses a condition variable shared by unrelated words, which can lose a wake-up.
#include <atomic>
#include <cstdint>

#include "platform/word_sleep.hpp"

namespace qm::engine {

namespace word_sleep = platform::word_sleep;

class FutexWord {
 public:
  explicit FutexWord(std::uint32_t value = 0) : value_(value) {}
  FutexWord(const FutexWord&) = delete;
  FutexWord& operator=(const FutexWord&) = delete;

  std::uint32_t load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }
  void store(std::uint32_t value, std::memory_order order = std::memory_order_seq_cst) { value_.store(value, order); }
  std::uint32_t fetch_add(std::uint32_t n, std::memory_order order = std::memory_order_seq_cst) {
    return value_.fetch_add(n, order);
  }
  bool compare_exchange(std::uint32_t& expected, std::uint32_t desired) { return value_.compare_exchange_strong(expected, desired); }

  // Returns once the word no longer holds `old` (it may return later than the change, never before).
  void wait(std::uint32_t old) const {
    while (value_.load(std::memory_order_acquire) == old) {
      // Counted before the system looks at the word: a waker that changed it either sees the count
      // or changed it before that look, which then does not sleep.
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      word_sleep::wait(value_, old);
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  // Wakes the sleepers, if any, after the word was changed.
  void wake_one() { wake(false); }
  void wake_all() { wake(true); }

 private:
  void wake(bool all) {
    // Orders the caller's change of the word before the look at the count (see `wait`).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_relaxed) == 0) return;
    word_sleep::wake(value_, all);
  }

  std::atomic<std::uint32_t> value_;
  // Next to the word: a waker reads both, and a sleeper writes both.
  mutable std::atomic<std::uint32_t> sleepers_{0};
};

}  // namespace qm::engine
