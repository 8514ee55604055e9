#include "core/hud_window.hpp"

#include <cmath>

#include "engine/engine_state.hpp"

namespace qm::core {

shell::WindowOptions hud_window_options() {
  shell::WindowOptions options;
  options.label = std::string(kHudLabel);
  options.page = "index.html";
  options.title = "HUD";
  options.width = 200;
  options.height = 100;
  options.decorations = false;
  options.transparent = true;
  options.page_paints_background = false;  // only the two outlined lines
  options.always_on_top = true;
  options.skip_taskbar = true;
  return options;
}

std::optional<LogicalPosition> hud_position(const shell::MonitorInfo& monitor) {
  // A zero or broken scale factor would put the window at an infinite or undefined position.
  if (!std::isfinite(monitor.scale_factor) || monitor.scale_factor <= 0) return std::nullopt;
  return LogicalPosition{static_cast<double>(monitor.width) / monitor.scale_factor - 220.0, 20.0};
}

std::optional<std::string> toggle_hud(const shell::AppHandle& app, bool show) {
  auto& shell = app.shell();
  if (show) {
    if (!shell.has_window(kHudLabel)) {
      if (auto failure = shell.build_window(hud_window_options())) return failure;
      (void)shell.set_ignore_cursor_events(kHudLabel, true);
      if (auto monitor = shell.current_monitor(kHudLabel))
        if (auto position = hud_position(*monitor)) (void)shell.set_position(kHudLabel, position->x, position->y);
    }
  } else if (shell.has_window(kHudLabel)) {
    (void)shell.request_close(kHudLabel);
  }
  if (auto engine = engine::ENGINE.get()) engine->hud_shown.store(show);
  return std::nullopt;
}

}  // namespace qm::core
