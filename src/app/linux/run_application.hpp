#pragma once
// The program's entry: the application's callbacks, page files and ports, handed to the shell.

namespace qm::app {

struct EntryOptions;

// Never returns: the process ends from inside the shell's event loop.
[[noreturn]] void run_application(const EntryOptions& options);

}  // namespace qm::app
