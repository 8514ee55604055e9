#pragma once
// How the program ends on Linux, on every path: the ordinary close, a termination signal, a lost
// X connection and a fatal start failure. No destructors run (threads that keep running may still
// use what they would tear down), but what was registered with std::at_quick_exit does: the X11
// port puts back the keyboard settings it changed there.

namespace qm::platform::linux_port {

// Flushes the standard streams and ends the process with `code`.
[[noreturn]] void end_process(int code);

}  // namespace qm::platform::linux_port
