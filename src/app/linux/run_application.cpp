#include "app/linux/run_application.hpp"

#include <memory>

#include "config/page_assets.hpp"
#include "engine/setup.hpp"
#include "app/linux/app_entry.hpp"
#include "app/linux/ending.hpp"
#include "core/commands/invoke_handler.hpp"
#include "core/main_window_close.hpp"
#include "platform/linux/clock.hpp"
#include "platform/linux/files.hpp"
#include "platform/linux/memory_reuse.hpp"
#include "platform/linux/process_end.hpp"
#include "platform/linux/null_input.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/x11/x11_input_port.hpp"

namespace qm::app {

void run_application(const EntryOptions& given) {
  // The ports live as long as the process: this frame never returns and the process ends without
  // unwinding it, so no port is torn down under a thread that still uses it.
  platform::linux_port::LinuxSingleInstance single_instance{platform::linux_port::LinuxSingleInstance::session_scope()};
  // Before any window, web process or engine thread exists: a second start ends here, silently.
  if (!engine::claim_single_instance(single_instance)) platform::linux_port::end_process(0);
  platform::linux_port::LinuxClock clock;
  platform::linux_port::LinuxFiles files;
  platform::linux_port::NullInput no_input;
  platform::linux_port::LinuxMemory memory;
  std::unique_ptr<platform::x11::X11Input> x11;

  watch_for_termination_signals();

  shell::Callbacks callbacks;
  callbacks.setup = [](shell::AppHandle app) {
    engine::setup_app(app);
    end_through(app);
  };
  callbacks.window_event = core::on_main_window_event;
  callbacks.invoke = core::invoke_handler;

  EntryOptions options = given;
  // The input port shares the X display with the shell, and its error handler must stand in front
  // of the toolkit's, so it starts only once the shell has opened the display. Without X11 input
  // (no display extensions) the program runs but watches and sends nothing.
  options.on_display_open = [&x11](platform::Platform& ports) {
    watch_for_lost_display();
    x11 = platform::x11::make_x11_input();
    if (x11) ports.input = x11.get();
  };

  platform::Platform ports{&no_input, &clock, &single_instance, &files, &memory};
  run_application_with(std::move(callbacks), config::embedded_page_assets(), ports, std::move(options));
}

}  // namespace qm::app
