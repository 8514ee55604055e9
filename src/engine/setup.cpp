#include "engine/setup.hpp"

#include <stdexcept>
#include <thread>

#include "engine/cps_meter.hpp"
#include "engine/dispatcher.hpp"
#include "engine/engine_state.hpp"
#include "engine/hook_thread.hpp"

namespace qm::engine {

bool claim_single_instance(platform::SingleInstancePort& port) { return port.acquire(kSingleInstanceName); }

void setup_app(shell::AppHandle app) {
  app.platform().clock->request_1ms_timer_resolution();

  auto [events_tx, events_rx] = make_input_channel();
  auto state = std::make_shared<EngineState>(app, std::move(events_tx));
  (void)ENGINE.set(state);

  // The holder is set before the hook thread exists, so the hook procedures always find the state.
  std::thread(ending_thread_on_failure([rx = std::move(events_rx), state]() mutable {
    run_dispatcher(std::move(rx), std::move(state));
  })).detach();
  std::thread(ending_thread_on_failure([state]() mutable { run_cps_meter(std::move(state)); })).detach();
  std::thread(ending_thread_on_failure([] { run_hook_thread(); })).detach();
  state.reset();

  if (!app.shell().has_window("main")) throw std::runtime_error("the window \"main\" does not exist");
  (void)app.shell().listen_window("main", [](const shell::WindowEvent& event) { on_main_window_focus(event); });
}

void on_main_window_focus(const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::Focused) return;
  if (const auto state = ENGINE.get()) state->main_focused.store(event.focused);
}

}  // namespace qm::engine
