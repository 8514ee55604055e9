#pragma once
// The HUD: a small click-through overlay window, labelled "hud", showing clicks per second.
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.hpp"
#include "shell/window.hpp"

namespace qm::core {

inline constexpr std::string_view kHudLabel = "hud";

shell::WindowOptions hud_window_options();

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

// 20 logical pixels from the right and top edges of a monitor that starts at desktop x = 0; only the
// monitor's width and scale factor count. Nothing for a scale factor that is not a positive number.
std::optional<LogicalPosition> hud_position(const shell::MonitorInfo& monitor);

// The body of "toggle_hud": opens (show) or closes the HUD window and records `show` in the engine.
// Returns the text of a failed window build; the engine flag then keeps its value.
std::optional<std::string> toggle_hud(const shell::AppHandle& app, bool show);

}  // namespace qm::core
