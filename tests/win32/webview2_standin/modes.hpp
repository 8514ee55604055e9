#pragma once
// The failures the stand-in plays on request, named by QM_STANDIN_MODE, each as the runtime shows it:
//   no-runtime          the loader finds no runtime
//   controller-fails    every controller's creation completes with E_ACCESSDENIED
//   navigation-fails    each view's first navigation completes without success (connection aborted)
// The ends of the runtime's processes are steps of the page script ("process-failed").
#include <string_view>

namespace standin {

bool mode_is(std::wstring_view mode);

// Logs "KEYS-DOWN <when> <virtual keys>": the keys the system holds down now (none: "-").
void log_keys_down(std::string_view when);

}  // namespace standin
