#include "engine/hook_thread.hpp"

#include "engine/engine_state.hpp"
#include "engine/keyboard_hook.hpp"
#include "engine/mouse_hook.hpp"

namespace qm::engine {

void run_hook_thread() {
  platform::InputPort* input = nullptr;
  // The holder is set before this thread starts; only the port is kept, not a reference to the state.
  if (const auto state = ENGINE.get()) input = state->app.platform().input;
  if (input == nullptr) return;
  input->run_hooks(&keyboard_hook_proc, &mouse_hook_proc);
}

}  // namespace qm::engine
