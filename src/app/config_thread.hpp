#pragma once
// Building the packaged configuration on a thread of its own with an 8 MiB stack, waited for.
#include <functional>

#include "shell/application.hpp"

namespace qm::app {

inline constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

// Runs `build` on the configuration thread and returns its result. A thread that cannot be started,
// or a build that fails, is fatal: the message goes to standard error and the process ends with 101.
shell::PackagedConfig build_on_config_thread(const std::function<shell::PackagedConfig()>& build);

// Writes the message to standard error and ends the process with exit code 101.
[[noreturn]] void fatal_start_failure(const std::string& message);

}  // namespace qm::app
