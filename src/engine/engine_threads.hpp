#pragma once
// How the engine starts its short-lived threads (players, snap clicks), and the rule that a fatal
// error on an engine thread ends that thread only.
#include <functional>
#include <utility>

namespace qm::engine {

using ThreadBody = std::function<void()>;
// Starts `body` on a new detached thread; false when the system cannot create the thread.
using ThreadStarter = bool (*)(ThreadBody body);

bool start_detached_thread(ThreadBody body);

// Wraps a thread body so that an error escaping it ends its own thread and nothing else. A lock it
// held at that moment keeps the failure mark its guard set while unwinding.
template <typename Body>
auto ending_thread_on_failure(Body body) {
  return [body = std::move(body)]() mutable {
    try {
      body();
    } catch (...) {
    }
  };
}

}  // namespace qm::engine
