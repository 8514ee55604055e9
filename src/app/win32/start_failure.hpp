#pragma once
// How the Windows program tells that it cannot start: a GUI program has no console, so the message
// goes to a message box as well as to standard error (for whoever started it from a console or a
// script), and the process ends with exit code 101.
#include <string>

namespace qm::app {

[[noreturn]] void report_start_failure(const std::string& message);

// The message box alone, titled with the product's name; returns once the user has closed it.
void show_failure_message(const std::string& message);

}  // namespace qm::app
