#include "app/win32/run_application.hpp"

#include <windows.h>

#include "app/config_thread.hpp"
#include "app/win32/start_failure.hpp"
#include "config/packaged_config.hpp"
#include "config/page_assets.hpp"
#include "engine/setup.hpp"
#include "core/commands/invoke_handler.hpp"
#include "core/main_window_close.hpp"
#include "platform/win32/files.hpp"
#include "platform/win32/ports.hpp"
#include "shell/webview2/webview2_shell.hpp"

namespace qm::app {

void run_application() {
  // The ports live as long as the process: this frame never returns and the process ends without
  // unwinding it, so no port is torn down under a thread that still uses it.
  static platform::win32::Win32Ports ports;
  static platform::win32::Win32Files files;
  // Before any window or web view exists: a second start ends here, silently, with nothing shown.
  if (!engine::claim_single_instance(ports.single_instance)) ExitProcess(0);

  shell::Callbacks callbacks;
  callbacks.setup = engine::setup_app;
  callbacks.window_event = core::on_main_window_event;
  callbacks.invoke = core::invoke_handler;

  shell::AssetTable assets = config::embedded_page_assets();
  shell::PackagedConfig config = build_on_config_thread([&assets] { return config::build_generated_context(assets); });

  shell::webview2::WebView2Shell::Options options;
  options.stop = core::stop_every_macro;
  options.tell = show_failure_message;
  auto* shell = new shell::webview2::WebView2Shell(std::move(config), std::move(callbacks), ports.bundle(&files),
                                                   std::move(options));
  shell->run();
}

}  // namespace qm::app
