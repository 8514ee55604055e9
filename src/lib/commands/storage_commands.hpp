#pragma once
// The commands that store and load: "save_macros", "set_snap_tap" and "load_state".
#include <string>

#include "model/macro_model.hpp"
#include "shell/shell.hpp"

namespace qm::core {

// The answer of "load_state": "macros", then "settings".
struct LoadStateAnswer {
  model::MacroList macros;
  model::AppSettings settings;
};
std::string to_compact_json(const LoadStateAnswer& answer);

// Stops every running macro, hands the engine a copy of the list, stores "macros.json".
void save_macros(const shell::AppHandle& app, const model::MacroList& macros);
// Sets the engine's snap-mouse flag and stores "settings.json".
void set_snap_tap(const shell::AppHandle& app, bool on);
// Reads both files, hands the engine the list and the snap-mouse flag, and answers them.
LoadStateAnswer load_state(const shell::AppHandle& app);

}  // namespace qm::core
