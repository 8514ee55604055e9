#pragma once
// The operations on the engine state that the page commands, the close handler and the keyboard hook call.
#include <cstdint>
#include <string>

#include "engine/engine_state.hpp"
#include "model/macro_model.hpp"

namespace qm::engine {

// The payload of "bind-captured".
struct BindCapturedPayload {
  bool cancelled = false;
  std::string kind;  // "key", "mouse", or "" when cancelled
  std::uint32_t code = 0;
};
std::string to_compact_json(const BindCapturedPayload& payload);

// Emits "bind-captured" to every page; a failed emission is ignored.
void emit_bind_captured(const EngineState& state, const BindCapturedPayload& payload);

// Clears every run flag and empties the running-macro map; does not wait for the players.
void stop_all_running(EngineState& state);

// Arms a native capture: the hooks answer and swallow the next key or button press.
void arm_bind_capture(EngineState& state);

// Sets the snap-mouse setting; the mouse hook acts on it from its next event.
void set_snap_tap_flag(EngineState& state, bool on);

// Disarms a native capture and tells the pages, whether or not a capture was armed.
void cancel_bind_capture(EngineState& state);

// Replaces the engine's macro list; the dispatcher matches the next event against the new one.
void set_macro_list(EngineState& state, model::MacroList list);

}  // namespace qm::engine
