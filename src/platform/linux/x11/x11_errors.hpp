#pragma once
// X errors on the port's connections. Xlib's default handler ends the process on any failed request
// (a grab of a device that has just gone away, a window that vanished); the port's requests may fail
// that way without anything being wrong with the program.
#include <X11/Xlib.h>

namespace qm::platform::x11 {

// Installs the port's handler once per process, in front of whatever handler was there (the
// desktop shell's toolkit installs its own, which keeps receiving the errors of other connections).
void install_error_handler();

// Errors on `display` are from now on reported on the standard error stream and do not end the process.
void adopt_display(Display* display);
void release_display(Display* display);

}  // namespace qm::platform::x11
