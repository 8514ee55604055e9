#include "platform/linux/null_input.hpp"

#include <condition_variable>
#include <mutex>

namespace qm::platform::linux_port {

void NullInputPort::run_hooks(KeyboardHookProc, MouseHookProc) {
  // A hook thread's loop runs for the life of the process; this one only waits.
  std::mutex lock;
  std::condition_variable never;
  std::unique_lock hold(lock);
  never.wait(hold, [] { return false; });
}

}  // namespace qm::platform::linux_port
