#include "platform/linux/null_input.hpp"

namespace qm::platform::linux_port {

void NullInput::run_hooks(KeyboardHookProc, MouseHookProc) {
  // A hook thread's loop runs for the life of the process; this one only waits.
  std::unique_lock hold(mutex_);
  stopped_.wait(hold, [this] { return stop_; });
}

bool NullInput::stop_hooks() {
  {
    std::lock_guard hold(mutex_);
    stop_ = true;
  }
  stopped_.notify_all();
  return true;
}

}  // namespace qm::platform::linux_port
