#pragma once
// The failures the stand-in plays on request, named by QM_STANDIN_MODE, each as the runtime shows it:
//   no-runtime          the loader finds no runtime
//   controller-fails    every controller's creation completes with E_ACCESSDENIED
//   navigation-fails    each view's first navigation completes without success (connection aborted)
// The ends of the runtime's processes are steps of the page script ("process-failed").
#include <string_view>

namespace standin {

bool mode_is(std::wstring_view mode);

// Follows the keyboard from now on (a low-level hook on a thread of its own).
void watch_keys();
// Logs "KEYS-DOWN <when> <keys>": the keys held down now as the keyboard hook saw them, by scan
// code ("sc1E" for A, "scE01D" for the right Ctrl), or "-" for none.
void log_keys_down(std::string_view when);

}  // namespace standin
