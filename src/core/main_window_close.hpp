#pragma once
// Closing the window "main" ends the program.
#include <string_view>

#include "shell/shell.hpp"
#include "shell/window.hpp"

namespace qm::core {

inline constexpr std::string_view kMainLabel = "main";

// The window-event callback. On a close request of "main": stops every running macro, gives the
// players 300 ms to release what they hold, and ends the process with exit code 0. Every other
// event, and every event of another window, passes untouched.
void on_main_window_event(shell::AppHandle app, std::string_view label, const shell::WindowEvent& event);

// The close's own path, also taken when the program is asked to end in other ways (a termination
// signal, the end of the desktop session): stops every running macro, waits the players' 300 ms,
// and ends the process with `exit_code`. Any thread may call it.
[[noreturn]] void close_program(shell::AppHandle app, int exit_code);

// The first half of the close, for good: takes the engine out of its holder, so that no trigger
// starts a macro from then on, stops every running macro and waits the players' 300 ms, in which
// they release what they hold. Nothing when the engine has not started.
void stop_every_macro(shell::AppHandle app);

}  // namespace qm::core
