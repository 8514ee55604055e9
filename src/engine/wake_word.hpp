#pragma once
// A 32-bit word that a thread can sleep on until it changes: the engine's one hand-over between
// threads (the input channel, parked players, the announcer).
//
// On Linux a futex on the word itself, with a count of the word's own sleepers: a sleeper is woken
// by one system call, and waking costs nothing while nobody sleeps on this word. std::atomic's wait
// and notify (GCC 12) do much the same but spin and yield four times before sleeping, and count
// sleepers in a table of sixteen slots picked by the address's low bits, which every word aligned to
// a cache line shares: a wake then made a system call whenever any such word had a sleeper, and two
// threads woken side by side took several times as long as one (measured by the engine benchmark's
// references). The MinGW-w64 library (GCC 12) builds the same calls on Windows from a condition
// variable shared by unrelated words, which can lose a wake-up; there a mutex and a condition
// variable of the word's own do it, with the same rule that waking is free while nobody sleeps.
#include <atomic>
#include <cstdint>

#if !defined(__linux__)
#include <condition_variable>
#include <mutex>
#endif

namespace qm::engine {

#if defined(__linux__)
// The futex's two calls, in a file of their own that holds the system's headers.
namespace futex {
// Sleeps while `*word` holds `old`; may return early (a signal, or another wake).
void wait(const std::atomic<std::uint32_t>& word, std::uint32_t old);
// Wakes up to `count` sleepers of `word`.
void wake(const std::atomic<std::uint32_t>& word, std::int32_t count);
}  // namespace futex
#endif

class WakeWord {
 public:
  explicit WakeWord(std::uint32_t value = 0) : value_(value) {}
  WakeWord(const WakeWord&) = delete;
  WakeWord& operator=(const WakeWord&) = delete;

  std::uint32_t load(std::memory_order order = std::memory_order_seq_cst) const { return value_.load(order); }
  void store(std::uint32_t value, std::memory_order order = std::memory_order_seq_cst) { value_.store(value, order); }
  std::uint32_t fetch_add(std::uint32_t n, std::memory_order order = std::memory_order_seq_cst) {
    return value_.fetch_add(n, order);
  }
  bool compare_exchange(std::uint32_t& expected, std::uint32_t desired) { return value_.compare_exchange_strong(expected, desired); }

  // Returns once the word no longer holds `old` (it may return later than the change, never before).
  void wait(std::uint32_t old) const {
#if defined(__linux__)
    while (value_.load(std::memory_order_acquire) == old) {
      // Counted before the kernel looks at the word: a waker that changed it either sees the count
      // or changed it before that look, which then does not sleep.
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      // Returns at once when the word no longer holds `old`; a signal or a spurious return loops.
      futex::wait(value_, old);
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
#else
    if (value_.load(std::memory_order_acquire) != old) return;
    std::unique_lock lock(mutex_);
    sleepers_.fetch_add(1);
    while (value_.load() == old) changed_.wait(lock);
    sleepers_.fetch_sub(1);
#endif
  }

  // Wakes the sleepers, if any, after the word was changed.
  void wake_one() {
#if defined(__linux__)
    wake(1);
#else
    wake_sleepers();
#endif
  }
  void wake_all() {
#if defined(__linux__)
    wake(INT32_MAX);
#else
    wake_sleepers();
#endif
  }

 private:
  std::atomic<std::uint32_t> value_;
#if defined(__linux__)
  void wake(std::int32_t count) {
    // Orders the caller's change of the word before the look at the count (see `wait`).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_relaxed) == 0) return;
    futex::wake(value_, count);
  }
  // Next to the word: a waker reads both, and a sleeper writes both.
  mutable std::atomic<std::uint32_t> sleepers_{0};
#else
  void wake_sleepers() {
    // A sleeper counts itself under the mutex before it looks at the word; a waker that changed the
    // word first either sees that count or is seen by the sleeper's look.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (sleepers_.load() == 0) return;
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable std::atomic<std::uint32_t> sleepers_{0};
#endif
};

}  // namespace qm::engine
