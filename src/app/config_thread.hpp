#pragma once
// Building the packaged configuration on a thread of its own with an 8 MiB stack, waited for.
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "shell/application.hpp"

namespace qm::app {

inline constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

// What the configuration thread is given and hands back; each platform only starts and joins it.
struct ConfigJob {
  const std::function<shell::PackagedConfig()>* build;
  std::optional<shell::PackagedConfig> result;
  std::string failure;

  // Runs on the configuration thread; a failed build is kept for the message, never thrown across.
  void run() noexcept {
    try {
      result = (*build)();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown error";
    }
  }

  std::string failure_message() const {
    return "thread 'qm-config' failed: " + failure + "\nfailed to create the packaged configuration";
  }
};

// Runs `build` on the configuration thread and returns its result. A thread that cannot be started,
// or a build that fails, is fatal: the message goes to standard error and the process ends with 101.
shell::PackagedConfig build_on_config_thread(const std::function<shell::PackagedConfig()>& build);

// Writes the message to standard error and ends the process with exit code 101.
[[noreturn]] void fatal_start_failure(const std::string& message);

}  // namespace qm::app
