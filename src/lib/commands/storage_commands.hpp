#pragma once
// The commands that store and load: "save_macros", "set_snap_tap" and "load_state".
#include <string>

#include "model/macro_model.hpp"
#include "shell/shell.hpp"

namespace qm::core {


// Stops every running macro, hands the engine a copy of the list, stores "macros.json".
void save_macros(const shell::AppHandle& app, model::MacroList macros);
// Sets the engine's snap-mouse flag and stores "settings.json".
void set_snap_tap(const shell::AppHandle& app, bool on);
// Reads both files, hands the engine the list and the snap-mouse flag, and answers them as compact
// JSON: "macros", then "settings", then "corruptCopy" (the full path of the copy) only when the
// stored list could not be read at this load and was kept aside; older pages ignore that member.
std::string load_state(const shell::AppHandle& app);

}  // namespace qm::core
