#pragma once
// The program's entry on Windows: the application's callbacks, page files and ports, handed to the
// WebView2 shell.

namespace qm::app {

// Never returns: the process ends from inside the shell's message loop.
[[noreturn]] void run_application();

}  // namespace qm::app
