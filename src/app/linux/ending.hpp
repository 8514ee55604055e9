#pragma once
// The program asked to end from outside: SIGTERM, SIGINT or SIGHUP (the session ends, a service
// manager stops it, Ctrl+C in a terminal), or the X connection lost (the X server ended, or it
// closed the program's connection). Each takes the close's own path, so every running macro
// releases the keys and buttons it holds before the process ends; only SIGKILL can leave them down.
#include "shell/shell.hpp"

namespace qm::app {

// Starts watching the signals. Their handlers only write to a pipe; a thread of its own reads it
// and ends the program with exit code 128 + the signal's number. Once, before other threads start.
void watch_for_termination_signals();

// Ends the program with exit code 1 when an X connection of the process is lost. Once the display
// is open (the toolkit installs its own handler when it opens the display).
void watch_for_lost_display();

// From now on the end goes through the application's close path (the engine is set up).
void end_through(shell::AppHandle app);

}  // namespace qm::app
