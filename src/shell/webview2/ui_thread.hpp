#pragma once
// Handing work to the UI thread, the one thread that may call WebView2 and own the windows. Work
// keeps the order in which it is posted; posting never waits for the UI thread, so the hook thread
// may post from inside its hook call. A caller that needs the outcome waits for it.
#include <windows.h>

#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "shell/loop_unreachable.hpp"

namespace qm::shell::webview2 {

class UiThread {
 public:
  // Makes the calling thread the UI thread and gives it the hidden window that receives the work.
  // False when that window cannot be made.
  bool adopt_current();
  bool is_current() const { return GetCurrentThreadId() == thread_; }

  // Queues `work` behind everything queued before it. False when it could not be queued.
  bool post(std::function<void()> work);

  // Runs `work` on the UI thread and returns its result; runs it at once when called there.
  // Throws LoopUnreachable when the work cannot be handed over.
  template <class F>
  auto run_and_wait(F work) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (is_current()) return work();
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
    auto result = task->get_future();
    if (!post([task] { (*task)(); })) throw LoopUnreachable("the UI thread is not reachable");
    return result.get();
  }

 private:
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_queued();

  DWORD thread_ = 0;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  // One window message stands for the whole queue, so a busy UI thread never fills its message
  // queue with them.
  bool signalled_ = false;
};

}  // namespace qm::shell::webview2
