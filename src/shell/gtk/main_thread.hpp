#pragma once
// Handing work to the thread that runs the GLib main loop. Requests keep the order in which they
// are posted; a caller that must see the outcome waits for it.
#include <functional>
#include <future>
#include <thread>
#include <type_traits>

#include "shell/loop_unreachable.hpp"

namespace qm::shell::gtk {

class MainThread {
 public:
  // Records the calling thread as the thread of the event loop.
  void adopt_current() { id_ = std::this_thread::get_id(); }
  bool is_current() const { return std::this_thread::get_id() == id_; }

  // Queues `work` behind everything queued before it. False when it could not be queued.
  bool post(std::function<void()> work) const;

  // Runs `work` on the main thread and returns its result; runs it at once when called there.
  // Throws LoopUnreachable when the work cannot be handed over.
  template <class F>
  auto run_and_wait(F work) const -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (is_current()) return work();
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
    auto result = task->get_future();
    if (!post([task] { (*task)(); })) throw LoopUnreachable("the event loop is not reachable");
    return result.get();
  }

 private:
  std::thread::id id_;
};

}  // namespace qm::shell::gtk
