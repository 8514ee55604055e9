#include "engine/mouse_hook.hpp"

#include "engine/engine_operations.hpp"
#include "engine/engine_state.hpp"
#include "engine/snap_click.hpp"

namespace qm::engine {

using platform::HookVerdict;

MouseButtonEvent classify_mouse_message(std::uint64_t message, std::uint32_t mouse_data) {
  const std::uint32_t x_button = (mouse_data >> 16) == platform::kXButton1 ? 4 : 5;
  switch (message) {
    case platform::kWmLButtonDown: return {1, true};
    case platform::kWmLButtonUp: return {1, false};
    case platform::kWmRButtonDown: return {2, true};
    case platform::kWmRButtonUp: return {2, false};
    case platform::kWmMButtonDown: return {3, true};
    case platform::kWmMButtonUp: return {3, false};
    case platform::kWmXButtonDown: return {x_button, true};
    case platform::kWmXButtonUp: return {x_button, false};
    default: return {};
  }
}

platform::HookVerdict mouse_hook_proc(std::int32_t nCode, std::uint64_t wParam, const platform::MouseHookRecord& record) {
  if (nCode < 0) return HookVerdict::PassOn;
  const auto state = ENGINE.get();
  if (!state) return HookVerdict::PassOn;

  const MouseButtonEvent event = classify_mouse_message(wParam, record.mouseData);
  // Every press counts for the meter, whoever made it and whatever happens to it next.
  if (wParam == platform::kWmLButtonDown) state->left_clicks->fetch_add(1);
  if (wParam == platform::kWmRButtonDown) state->right_clicks->fetch_add(1);

  // Unlike keys, clicks synthesised by any program are left alone.
  const bool injected = record.dwExtraInfo == kOwnInputTag || (record.flags & platform::kLlmhfInjected) != 0;
  if (injected || event.button == 0) return HookVerdict::PassOn;

  if (state->capturing.load()) {
    if (event.press) {
      state->capturing.store(false);
      emit_bind_captured(*state, BindCapturedPayload{false, "mouse", event.button});
    }
    return HookVerdict::Swallow;
  }

  if (event.button == 2) state->right_held.store(event.press);

  if (event.press && event.button == 1 && state->snap_tap.load() && state->right_held.load()) {
    const platform::Platform platform = state->app.platform();
    if (state->start_thread(ending_thread_on_failure([platform] { snap_tap_click(platform); }))) {
      return HookVerdict::Swallow;
    }
    // No thread for the substitution: the user's own press goes through rather than being lost.
  }

  (void)state->events_tx->send({event.press ? InputEvent::MouseDown : InputEvent::MouseUp, event.button});
  return HookVerdict::PassOn;
}

}  // namespace qm::engine
