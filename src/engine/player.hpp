#pragma once
// The player, which replays a macro's actions as synthetic input until its run flag
// is cleared, then releases what it still holds.
#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The body of a player for one start: plays `actions` until `flag` is cleared, releases what it
// still holds, and reports the macro stopped, once `announced` (when given) says that the pages were
// told it started.
void play_macro(shell::AppHandle app, std::string_view id, std::span<const model::Action> actions, RunFlag flag,
                bool pause_after_pass, const std::atomic<bool>* announced = nullptr);

}  // namespace qm::engine
