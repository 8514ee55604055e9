#pragma once
// A 32-bit word that a thread can sleep on until it changes: the engine's one hand-over between
// threads (the input channel, parked players, the announcer).
//
// On Linux this is std::atomic's wait and notify, a futex on the word itself: a sleeper is woken by
// one system call, and waking costs nothing while nobody sleeps. The MinGW-w64 library (GCC 12)
// builds the same calls on Windows from a condition variable shared by unrelated words, which can
// lose a wake-up; there the system's own wait on an address does it (WaitOnAddress, keyed by the
// word's address like a futex), with a count of sleepers so that waking is free while nobody sleeps.
#include <atomic>
#include <cstdint>

namespace qm::engine {

#if !defined(__linux__)
// The system's wait on an address, kept out of this header so that the engine's code never sees
// the Windows headers.
namespace address_wait {
// Returns when woken, or spuriously; the caller looks at the word again.
void wait(const std::atomic<std::uint32_t>& word, std::uint32_t old);
void wake_one(std::atomic<std::uint32_t>& word);
void wake_all(std::atomic<std::uint32_t>& word);
}  // namespace address_wait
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
    value_.wait(old, std::memory_order_acquire);
#else
    if (value_.load(std::memory_order_acquire) != old) return;
    // Counted before the look: a waker that changed the word first either sees the count or is
    // seen by the look. The system's wait compares the word again once it has the sleeper down,
    // so a change between the look and the sleep is not lost either.
    sleepers_.fetch_add(1);
    while (value_.load() == old) address_wait::wait(value_, old);
    sleepers_.fetch_sub(1);
#endif
  }

  // Wakes the sleepers, if any, after the word was changed.
  void wake_one() {
#if defined(__linux__)
    value_.notify_one();
#else
    if (anyone_asleep()) address_wait::wake_one(value_);
#endif
  }
  void wake_all() {
#if defined(__linux__)
    value_.notify_all();
#else
    if (anyone_asleep()) address_wait::wake_all(value_);
#endif
  }

 private:
  std::atomic<std::uint32_t> value_;
#if !defined(__linux__)
  bool anyone_asleep() const {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return sleepers_.load() != 0;
  }
  mutable std::atomic<std::uint32_t> sleepers_{0};
#endif
};

}  // namespace qm::engine
