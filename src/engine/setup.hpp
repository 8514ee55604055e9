#pragma once
// Engine start-up, the shell's setup callback, and the focus listener of the main window.
#include <string_view>

#include "shell/shell.hpp"
#include "shell/window.hpp"

namespace qm::engine {

// The single-instance lock's name, NUL included, as the system takes it.
inline constexpr std::u16string_view kSingleInstanceName{u"QuenloriaMacros_SingleInstance\0", 31};

// Makes the program a single instance, asks for 1 ms timers, builds and publishes the engine state,
// starts the dispatcher, meter and hook threads, and follows the main window's focus. A second
// instance ends here with exit code 0. A missing window "main", or an engine thread that cannot be
// started, is a fatal start-up error, thrown.
void setup_app(shell::AppHandle app);

// Keeps the engine's main-window-focused flag current.
void on_main_window_focus(const shell::WindowEvent& event);

}  // namespace qm::engine
