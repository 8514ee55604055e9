#pragma once
// Engine start-up, the shell's setup callback, and the focus listener of the main window.
#include <string_view>

#include "platform/single_instance_port.hpp"
#include "shell/shell.hpp"
#include "shell/window.hpp"

namespace qm::engine {

// The single-instance lock's name, NUL included, as the system takes it.
inline constexpr std::u16string_view kSingleInstanceName{u"QuenloriaMacros_SingleInstance\0", 31};

// Takes the single-instance lock for the rest of the process, on the calling (main) thread; false
// when another instance holds it or the lock cannot be made. The process entry asks first, before
// any window, web view or engine exists, so that a second start ends at once (exit code 0) without
// a window that could flash or take the focus.
bool claim_single_instance(platform::SingleInstancePort& port);

// Asks for 1 ms timers, builds and publishes the engine state, starts the dispatcher, meter and
// hook threads, and follows the main window's focus. The process is a single instance by then
// (`claim_single_instance`). A missing window "main", or an engine thread that cannot be started,
// is a fatal start-up error, thrown.
void setup_app(shell::AppHandle app);

// Keeps the engine's main-window-focused flag current.
void on_main_window_focus(const shell::WindowEvent& event);

}  // namespace qm::engine
