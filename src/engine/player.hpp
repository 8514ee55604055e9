#pragma once
// Starting a macro, and the player that replays its actions as synthetic input until its run flag
// is cleared, then releases what it still holds.
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.hpp"
#include "model/macro_model.hpp"
#include "shell/shell.hpp"

namespace qm::engine {

// The payload of "macro-state".
struct MacroStatePayload {
  std::string id;
  bool running = false;
};
std::string to_compact_json(const MacroStatePayload& payload);

// Emits "macro-state" to every page; the shell's error on failure.
std::optional<std::string> emit_macro_state(const shell::AppHandle& app, MacroStatePayload payload);

// Whether a player rests 1 ms after each pass: when the macro has no "delay" action, or fewer than two actions.
bool pauses_after_pass(const std::vector<model::Action>& actions);

// Announces the macro and starts its player. Called by the dispatcher with the running-macro map's
// mutex held. When the player thread cannot be created the pages are told the macro is not running
// after all, and false is returned so that the caller drops the map entry.
bool start_macro(const EngineState& engine, model::MacroDef macro, RunFlag flag);

// The body of a player thread.
void play_macro(shell::AppHandle app, std::string id, std::vector<model::Action> actions, RunFlag flag,
                bool pause_after_pass);

}  // namespace qm::engine
