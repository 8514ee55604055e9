#pragma once
// C++ locks are not poisoned when their holder dies. The engine's two locks carry a mark instead:
// a guard that is unwound by an exception while it holds the lock sets the mark for good, and every
// later user finds the lock unusable.
#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>

namespace qm::engine {

class FailureMark {
 public:
  bool is_set() const { return set_.load(std::memory_order_acquire); }
  void set() { set_.store(true, std::memory_order_release); }

 private:
  std::atomic<bool> set_{false};
};

// Holds `Lock` on `Mutex` and sets `mark` if it is released by an exception unwinding the stack.
template <typename Lock, typename Mutex>
class MarkingGuard {
 public:
  MarkingGuard(Mutex& mutex, FailureMark& mark)
      : lock_(mutex), mark_(mark), exceptions_(std::uncaught_exceptions()) {}
  ~MarkingGuard() {
    if (std::uncaught_exceptions() > exceptions_) mark_.set();
  }
  MarkingGuard(const MarkingGuard&) = delete;
  MarkingGuard& operator=(const MarkingGuard&) = delete;

 private:
  Lock lock_;
  FailureMark& mark_;
  int exceptions_;
};

using MarkingMutexGuard = MarkingGuard<std::unique_lock<std::mutex>, std::mutex>;
using MarkingWriteGuard = MarkingGuard<std::unique_lock<std::shared_mutex>, std::shared_mutex>;

}  // namespace qm::engine
