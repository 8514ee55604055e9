#pragma once
// The player, which replays a macro's actions as synthetic input until its run flag
// is cleared, then releases what it still holds.
#include <atomic>
#include <functional>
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

// Plays `actions` until `flag` is cleared, then releases what it still holds. `after_start`, if any,
// runs once, after the sends that come before the first wait: before that wait, at the end of the
// first pass, or at the stop, whichever comes first.
void play_until_stopped(shell::AppHandle app, std::span<const model::Action> actions, const RunFlag& flag, bool pause_after_pass,
                        std::function<void()> after_start = {});

}  // namespace qm::engine
