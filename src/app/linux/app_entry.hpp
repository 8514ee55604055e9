#pragma once
// The program's entry: assembles the shell's application and hands the main thread to its event loop.
#include <functional>

#include "platform/platform.hpp"
#include "shell/application.hpp"

namespace qm::app {

struct EntryOptions {
  // Lets a WebDriver session drive the window "main"; only the test switch sets it.
  bool automation = false;
  // Starts the ports that need the shell's display; see GtkShell::Options.
  std::function<void(platform::Platform&)> on_display_open;
};

// The entry with the application's callbacks, page files and ports handed in. Never returns.
[[noreturn]] void run_application_with(shell::Callbacks callbacks, shell::AssetTable assets, platform::Platform platform,
                                       EntryOptions options);

}  // namespace qm::app
