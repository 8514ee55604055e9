#pragma once
// The commands that store and load: "save_macros", "set_snap_tap" and "load_state".
#include <optional>
#include <string>

#include "model/macro_model.hpp"
#include "shell/shell.hpp"

namespace qm::core {


// Stops every running macro, hands the engine the list, stores "macros.json". Nothing when the file
// is stored, else the error for the user (json_store.hpp); the engine has the list either way.
std::optional<std::string> save_macros(const shell::AppHandle& app, model::MacroList macros);
// Sets the engine's snap-mouse flag and stores "settings.json"; answers as save_macros does.
std::optional<std::string> set_snap_tap(const shell::AppHandle& app, bool on);
// Reads both files, hands the engine the list and the snap-mouse flag, and answers them as compact
// JSON: "macros", then "settings", then "corruptCopy" (the full path of the copy) only when the
// stored list could not be loaded at this load and was kept aside, then "keptFile" ({"path": the
// full path of "macros.json", "reason": why}) only when it could not even be kept aside, so that
// nothing is stored until a later load; older pages ignore both members.
std::string load_state(const shell::AppHandle& app);

}  // namespace qm::core
