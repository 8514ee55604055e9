#include "lib/main_window_close.hpp"

#include <chrono>
#include <thread>

#include "engine/engine_operations.hpp"

namespace qm::core {

void on_main_window_event(shell::AppHandle app, std::string_view label, const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested || label != kMainLabel) return;
  if (auto engine = engine::ENGINE.get()) {
    engine::stop_all_running(*engine);
    constexpr auto players_grace = std::chrono::milliseconds(300);
    if (auto* clock = app.platform().clock)
      clock->sleep_for(players_grace);
    else
      std::this_thread::sleep_for(players_grace);
  }
  app.shell().exit_process(0);
}

}  // namespace qm::core
