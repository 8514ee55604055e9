#pragma once
// One window of the application: a GTK top-level window holding one web view that shows a page of
// the application's own scheme.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/window.hpp"

namespace qm::shell::gtk {

class GtkShell;

struct WebWindow {
  GtkShell* shell = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool ignore_cursor = false;  // re-applied whenever the window is mapped
  bool closing = false;
  std::vector<std::function<void(const WindowEvent&)>> listeners;
};

// Builds and shows the window. `related` is an existing web view whose web process the new one
// shares, or null for the first window.
std::unique_ptr<WebWindow> create_web_window(GtkShell& shell, const WindowOptions& options, WebKitWebView* related);

// Makes every pointer event pass through the window to what lies below it.
void apply_click_through(WebWindow& window);

}  // namespace qm::shell::gtk
