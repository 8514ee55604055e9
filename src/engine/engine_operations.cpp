#include "engine/engine_operations.hpp"

#include "model/event_payloads.hpp"

namespace qm::engine {

EngineHolder ENGINE;

std::string to_compact_json(const BindCapturedPayload& payload) {
  return model::bind_captured_payload(payload.cancelled, payload.kind, payload.code);
}

void emit_bind_captured(const EngineState& state, const BindCapturedPayload& payload) {
  (void)state.app.shell().emit("bind-captured", to_compact_json(payload));
}

void stop_all_running(EngineState& state) {
  auto& running = state.running_macros;
  MarkingMutexGuard guard(running.lock, running.failure);
  if (running.failure.is_set()) return;
  // Every flag is cleared before any entry goes, so no player outlives the stop unnoticed.
  for (auto& [id, flag] : running.map) flag->store(false);
  running.map.clear();
  // Presses still queued for the dispatcher were made before this stop: none of them may start a
  // macro that would then run on after it.
  running.stops.fetch_add(1);
}

namespace {
// A port that sees input only after applications do must take the devices before the hooks
// start answering Swallow, and may let go once they stop.
void expect_swallowing(const EngineState& state, platform::InputPort::Swallowing reason, bool on) {
  if (auto* input = state.app.platform().input) input->expect_swallowing(reason, on);
}
}  // namespace

void arm_bind_capture(EngineState& state) {
  expect_swallowing(state, platform::InputPort::Swallowing::BindCapture, true);
  state.capturing.store(true);
}

void set_snap_tap_flag(EngineState& state, bool on) {
  if (on) expect_swallowing(state, platform::InputPort::Swallowing::SnapMouse, true);
  state.snap_tap.store(on);
  if (!on) expect_swallowing(state, platform::InputPort::Swallowing::SnapMouse, false);
}

void cancel_bind_capture(EngineState& state) {
  state.capturing.store(false);
  expect_swallowing(state, platform::InputPort::Swallowing::BindCapture, false);
  emit_bind_captured(state, BindCapturedPayload{true, "", 0});
}

void set_macro_list(EngineState& state, model::MacroList list) {
  // Built, and later freed, outside the lock: the dispatcher waits only for the swap.
  auto snapshot = std::make_shared<const MacroSnapshot>(std::move(list));
  auto& macros = state.macro_list;
  {
    MarkingWriteGuard guard(macros.lock, macros.failure);
    if (macros.failure.is_set()) return;
    macros.snapshot.swap(snapshot);
  }
  // `snapshot` now holds the old list, freed here unless the dispatcher or a player still uses it.
}

}  // namespace qm::engine
