#include "app/linux/app_entry.hpp"

#include "config/packaged_config.hpp"
#include "app/config_thread.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace qm::app {

void run_application_with(shell::Callbacks callbacks, shell::AssetTable assets, platform::Platform platform,
                          EntryOptions options) {
  shell::PackagedConfig config = build_on_config_thread([&assets] { return config::build_generated_context(assets); });
  shell::gtk::GtkShell::Options shell_options;
  shell_options.automation = options.automation;
  shell_options.on_display_open = options.on_display_open;
  // Lives as long as the process: the event loop never hands the main thread back.
  auto* shell = new shell::gtk::GtkShell(std::move(config), std::move(callbacks), platform, std::move(shell_options));
  shell->run();
}

}  // namespace qm::app
