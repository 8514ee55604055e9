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

}  // namespace qm::core
