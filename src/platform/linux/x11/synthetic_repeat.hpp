#pragma once
// Auto-repeat of the synthetic (XTEST) keyboards. XTest keys repeat like a held physical key; a
// synthetic press stands for one press, as it does on the other platform, so the port turns their
// repeat off while it runs and back on when it is done: when the port goes away, and when the
// process ends without unwinding (the program closes by exiting).
#include <X11/Xlib.h>

namespace qm::platform::x11 {

void turn_synthetic_repeat_off(Display* display);
// Turns back on what turn_synthetic_repeat_off turned off on this display's server.
void turn_synthetic_repeat_back_on(Display* display);

}  // namespace qm::platform::x11
