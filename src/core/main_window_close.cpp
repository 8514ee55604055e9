#include "core/main_window_close.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/engine_operations.hpp"

namespace qm::core {

void on_main_window_event(shell::AppHandle app, std::string_view label, const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested || label != kMainLabel) return;
  close_program(app, 0);
}

void stop_every_macro(shell::AppHandle app) {
  // Taken out of the holder before the stop: the hooks then pass every event on untouched, so a
  // trigger pressed in the players' grace starts no macro that the exit would end with its keys down.
  if (auto engine = engine::ENGINE.take()) {
    engine::stop_all_running(*engine);
    constexpr auto players_grace = std::chrono::milliseconds(300);
    if (auto* clock = app.platform().clock)
      clock->sleep_for(players_grace);
    else
      std::this_thread::sleep_for(players_grace);
  }
}

void close_program(shell::AppHandle app, int exit_code) {
  stop_every_macro(app);
  app.shell().exit_process(exit_code);
  // The shells' exits never come back, but the compiler cannot see through the virtual call; should
  // one ever return, the program still must not run on after its engine was stopped.
  std::abort();
}

}  // namespace qm::core
