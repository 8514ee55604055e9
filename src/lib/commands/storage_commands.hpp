#pragma once
// The commands that store and load: "save_macros", "set_snap_tap" and "load_state".
#include <memory>
#include <string>

#include "model/macro_model.hpp"
#include "shell/shell.hpp"

namespace qm::core {


// The engine's old list, when a body hands it back: freed when this goes, which a command lets
// happen only once it has answered, as freeing a large list takes a while.
using OldMacroList = std::shared_ptr<const void>;

// Stops every running macro, hands the engine a copy of the list, stores "macros.json". The
// engine's old list goes to `old_list` when given, else it is freed here.
void save_macros(const shell::AppHandle& app, model::MacroList macros, OldMacroList* old_list = nullptr);
// Sets the engine's snap-mouse flag and stores "settings.json".
void set_snap_tap(const shell::AppHandle& app, bool on);
// Reads both files, hands the engine the list and the snap-mouse flag, and answers them as compact
// JSON: "macros", then "settings", then "corruptCopy" (the full path of the copy) only when the
// stored list could not be read at this load and was kept aside; older pages ignore that member.
// The engine's old list goes to `old_list` when given, as in save_macros.
std::string load_state(const shell::AppHandle& app, OldMacroList* old_list = nullptr);

}  // namespace qm::core
