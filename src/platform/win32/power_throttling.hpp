#pragma once
// Windows 11 may ignore a process's timer-resolution request while none of its windows is visible.

namespace qm::platform::win32 {

// Asks Windows to keep honouring this process's timer resolution whatever its windows' state.
// Returns whether the system accepted it; older Windows and Wine may not, which is harmless.
bool opt_out_of_timer_resolution_throttling();

}  // namespace qm::platform::win32
