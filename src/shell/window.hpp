#pragma once
// Windows as the desktop shell describes them: build options, events, monitors.
#include <cstdint>
#include <optional>
#include <string>

namespace qm::shell {

enum class Theme { System, Light, Dark };

// The options of one web-view window. Sizes and positions are logical pixels.
struct WindowOptions {
  std::string label;
  std::string page = "index.html";  // an asset of the application itself
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height;
  std::optional<double> max_width, max_height;
  bool centered = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focused = true;   // takes the keyboard focus when built
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  // Whether the page paints a background of its own over the whole window. A see-through window
  // whose page paints none (the HUD) shows what lies below through the page itself, and every
  // change of the page must clear what it drew before.
  bool page_paints_background = true;
  bool shadow = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool visible_on_all_workspaces = false;
  Theme theme = Theme::System;
  bool file_drop = true;      // the shell's own drag and drop of files
  bool zoom_hotkeys = false;
  bool autofill = true;
};

enum class WindowEventKind {
  Focused,          // focus changed; see WindowEvent::focused
  CloseRequested,
  Destroyed,
  Moved,
  Resized,
  ScaleFactorChanged,
  DragDrop,
  ThemeChanged,
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Moved;
  bool focused = false;  // the new state, for WindowEventKind::Focused
};

// A monitor in physical pixels and its scale factor.
struct MonitorInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale_factor = 1.0;
};

}  // namespace qm::shell
