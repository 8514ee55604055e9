#pragma once
// Auto-repeat of the synthetic (XTEST) keyboards. A synthetic press stands for one press, as it
// does on the other platform, so the port keeps their repeat off while it runs and puts it back
// when it is done: when the port goes away, and when the process ends without unwinding (the
// program ends through std::quick_exit, see platform/linux/process_end.hpp).
//
// The server repeats a key by the controls of the master keyboard, and a master takes the controls
// of the keyboard it last had an event from: switching the synthetic keyboard's repeat off is
// enough until someone turns repeat on for the master and all its keyboards at once (what
// `xset r on`, a desktop's settings service or a new key map do). Then the master, while it still
// follows a synthetic keyboard, is switched off as well, and the physical keyboards keep their own
// setting, which the master takes again with their next key.
#include <X11/Xlib.h>

namespace qm::platform::x11 {

// Turns off what repeats now; call again whenever the controls or the key map may have changed.
void turn_synthetic_repeat_off(Display* display);
// Whether one keyboard (a master, say) has repeat on: one round trip.
bool keyboard_repeats(Display* display, int device);
// Turns back on what turn_synthetic_repeat_off turned off on this display's server.
void turn_synthetic_repeat_back_on(Display* display);

}  // namespace qm::platform::x11
