#include "lib/run_application.hpp"

#include <memory>

#include "config/page_assets.hpp"
#include "engine/setup.hpp"
#include "lib/app_entry.hpp"
#include "lib/commands/invoke_handler.hpp"
#include "lib/main_window_close.hpp"
#include "platform/linux/clock.hpp"
#include "platform/linux/files.hpp"
#include "platform/linux/null_input.hpp"
#include "platform/linux/single_instance.hpp"

namespace qm::app {

void run_application(const EntryOptions& options) {
  // The ports live as long as the process: nothing is torn down before it ends.
  static platform::linux_port::LinuxClock clock;
  static platform::LinuxFilesPort files;
  static platform::linux_port::SingleInstanceSocket single_instance;
  static std::unique_ptr<platform::InputPort> input = std::make_unique<platform::linux_port::NullInputPort>();

  shell::Callbacks callbacks;
  callbacks.setup = engine::setup_app;
  callbacks.window_event = on_main_window_event;
  callbacks.invoke = invoke_handler;

  platform::Platform ports{input.get(), &clock, &single_instance, &files};
  run_application_with(std::move(callbacks), config::embedded_page_assets(), ports, options);
}

}  // namespace qm::app
