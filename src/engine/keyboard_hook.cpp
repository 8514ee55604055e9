#include "engine/keyboard_hook.hpp"

#include "engine/engine_operations.hpp"
#include "engine/engine_state.hpp"

namespace qm::engine {

using platform::HookVerdict;

platform::HookVerdict keyboard_hook_proc(std::int32_t nCode, std::uint64_t wParam,
                                         const platform::KeyboardHookRecord& record) {
  if (nCode < 0) return HookVerdict::PassOn;
  // Our own keys are invisible to the engine, End included: a macro may press End without stopping itself.
  if (record.dwExtraInfo == kOwnInputTag) return HookVerdict::PassOn;
  const auto state = ENGINE.get();
  if (!state) return HookVerdict::PassOn;

  const std::uint32_t vk = record.vkCode;
  const bool press = wParam == platform::kWmKeyDown || wParam == platform::kWmSysKeyDown;
  const bool release = wParam == platform::kWmKeyUp || wParam == platform::kWmSysKeyUp;

  // End works in every state, before the capture test, and every repeat of it stops again.
  if (vk == kVkEnd) {
    if (press) stop_all_running(*state);
    return HookVerdict::PassOn;
  }

  if (state->capturing.load()) {
    if (!press) return HookVerdict::Swallow;
    if (vk == kVkEscape) {
      cancel_bind_capture(*state);
      return HookVerdict::Swallow;
    }
    // Cleared before the emit, so a page reacting to the answer never finds the capture still armed.
    state->capturing.store(false);
    emit_bind_captured(*state, BindCapturedPayload{false, "key", vk});
    return HookVerdict::Swallow;
  }

  if (vk < state->key_down.size()) {
    if (press) {
      // The first press of a held key goes on; the keyboard's repeats of it do not.
      if (!state->key_down[vk].exchange(true)) (void)state->events_tx->send({InputEvent::KeyDown, vk});
    } else if (release) {
      state->key_down[vk].store(false);
      (void)state->events_tx->send({InputEvent::KeyUp, vk});
    }
  }
  return HookVerdict::PassOn;
}

}  // namespace qm::engine
