#include "shell/gtk/gtk_shell.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <variant>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/linux/process_end.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/command_arguments.hpp"
#include "shell/gtk/page_bridge.hpp"
#include "shell/gtk/web_window.hpp"
#include "shell/page_contract.hpp"

namespace qm::shell::gtk {
namespace {

[[noreturn]] void fatal(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  platform::linux_port::end_process(101);
}

GdkPixbuf* pixbuf_of(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
    return nullptr;
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

// A WebDriver session drives the window "main": the session's new page is that window's web view.
WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  // Only the windows' own code touches the map; the session asks on the main thread.
  return shell->automation_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->options().automation_name.c_str());
  webkit_application_info_set_version(info, shell->config().package.major, shell->config().package.minor,
                                      shell->config().package.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
}

}  // namespace

GtkShell::GtkShell(PackagedConfig config, Callbacks callbacks, platform::Platform platform, Options options)
    : config_(std::move(config)), callbacks_(std::move(callbacks)), platform_(platform), options_(std::move(options)) {}

GtkShell::~GtkShell() = default;

WebKitWebView* GtkShell::automation_view() {
  WebWindow* main = find("main");
  if (!main && !windows_.empty()) main = windows_.begin()->second.get();
  return main ? main->view : nullptr;
}

void GtkShell::run() {
  main_.adopt_current();
  if (!options_.automation) {
    // WebKit opens a remote inspector when these are set; outside tests nothing may reach the pages
    // that way.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  // A see-through page is drawn by WebKit's compositor (see make_settings), which needs GL in this
  // process and in the web process. Its layers are still painted on the CPU, as the other pages
  // are: a 200 x 100 page gains nothing from a GPU painting context, which costs the web process
  // some 15 MB more. A value the user set is kept.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) fatal("error while running the application: cannot open the display");
  if (options_.on_display_open) options_.on_display_open(platform_);
  g_set_prgname(options_.automation_name.c_str());
  g_set_application_name(config_.product_name.c_str());
  if (config_.window_icon) {
    if (GdkPixbuf* icon = pixbuf_of(*config_.window_icon)) {
      gtk_window_set_default_icon(icon);
      g_object_unref(icon);
    }
  }

  // The pages keep nothing (no cookies, storage or cache worth a disk): an ephemeral context writes
  // no WebKit folders beside the program's own data folder and opens no databases at start.
  context_ = webkit_web_context_new_ephemeral();
  // One document, shown twice: nothing to gain from caching pages or prefetching.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_app_scheme(context_, config_.assets);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  main_.post([this] {
    for (const auto& window : config_.windows)
      if (auto error = build_on_loop(window)) fatal("error while running the application: " + *error);
    try {
      if (callbacks_.setup) callbacks_.setup(app());
    } catch (const std::exception& e) {
      fatal(std::string("error while running the setup: ") + e.what());
    }
  });
  gtk_main();
  exit_process(0);
}

WebWindow* GtkShell::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::optional<std::string> GtkShell::build_on_loop(const WindowOptions& options) {
  if (find(options.label)) return "a window with the label \"" + options.label + "\" already exists";
  // Every further web view shares the first one's web process.
  WebKitWebView* related = windows_.empty() ? nullptr : windows_.begin()->second->view;
  auto window = create_web_window(*this, options, related);
  windows_.emplace(options.label, std::move(window));
  return std::nullopt;
}

std::optional<std::string> GtkShell::emit(std::string_view event, std::string_view payload_json) {
  std::string script = event_delivery_script(event, payload_json);
  if (!main_.post([this, script = std::move(script)] {
        for (auto& [label, window] : windows_)
          webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
      }))
    return "the event loop is not reachable";
  return std::nullopt;
}

void GtkShell::apply_ignore_cursor(WebWindow& window, bool ignore) {
  if (ignore) {
    apply_click_through(window);
  } else {
    window.ignore_cursor = false;
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window.window), nullptr);
  }
}

void GtkShell::move_window(WebWindow& window, double x, double y) {
  gtk_window_move(window.window, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

std::optional<MonitorInfo> GtkShell::monitor_of(WebWindow& window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window.window));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.window));
  GdkMonitor* monitor =
      surface ? gdk_display_get_monitor_at_window(display, surface) : gdk_display_get_primary_monitor(display);
  if (!monitor) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return MonitorInfo{static_cast<std::uint32_t>(area.width * scale), static_cast<std::uint32_t>(area.height * scale),
                     static_cast<double>(scale)};
}

void GtkShell::spawn(std::function<void()> task) {
  if (options_.spawn) return options_.spawn(std::move(task));
  pool_.spawn(std::move(task));
}

void GtkShell::exit_process(int code) { platform::linux_port::end_process(code); }

void GtkShell::window_event(WebWindow& window, const WindowEvent& event) {
  tell_window_event(window.label, window.listeners, event);
}

void GtkShell::close_window(WebWindow& window) {
  if (begin_close(window, window.label)) gtk_widget_destroy(GTK_WIDGET(window.window));
}

void GtkShell::window_destroyed(WebWindow& window) {
  window_event(window, {WindowEventKind::Destroyed, false});
  auto it = windows_.find(window.label);
  if (it == windows_.end() || it->second.get() != &window) return;
  // The window's signal handlers still hold a pointer to it while this signal runs.
  WebWindow* released = it->second.release();
  windows_.erase(it);
  g_idle_add([](gpointer w) -> gboolean { delete static_cast<WebWindow*>(w); return G_SOURCE_REMOVE; }, released);
}

void GtkShell::page_call(WebWindow& window, std::string message, std::function<void(bool, std::string)> answer) {
  auto parsed = parse_page_call(message, &json_parsers());
  if (auto* error = std::get_if<std::string>(&parsed)) return answer(false, *error);
  auto& call = std::get<PageCall>(parsed);
  switch (route_page_call(call.name, window.label, config_.grants)) {
    case CallRoute::Refused:
      return answer(false, command_not_allowed_error(call.name, window.label));
    case CallRoute::WindowQuery:
      return answer_window_query(window, call.name, answer);
    case CallRoute::ProgramCommand:
      break;
  }
  // The answer may come from any thread; the page hears it on the main thread.
  auto shared = std::make_shared<std::function<void(bool, std::string)>>(std::move(answer));
  Responder responder([this, shared](bool ok, std::string text) {
    if (main_.is_current()) return (*shared)(ok, std::move(text));
    main_.post([shared, ok, text = std::move(text)] { (*shared)(ok, text); });
  });
  CommandCall command{call.name, std::move(call.args_json), window.label, app(), responder,
                      std::move(call.parsed_args)};
  const bool known = callbacks_.invoke && callbacks_.invoke(command);
  if (!known) responder.reject(command_not_found_error(call.name));
}

void GtkShell::answer_window_query(WebWindow& window, const std::string& name,
                                   const std::function<void(bool, std::string)>& answer) {
  auto flag = [&](bool value) { answer(true, value ? "true" : "false"); };
  if (name == "window_title") {
    const char* title = gtk_window_get_title(window.window);
    return answer(true, nlohmann::json(title ? title : "").dump());
  }
  if (name == "window_is_maximized") return flag(gtk_window_is_maximized(window.window));
  if (name == "window_is_focused") return flag(gtk_window_is_active(window.window));
  if (name == "window_is_visible") return flag(gtk_widget_get_visible(GTK_WIDGET(window.window)));
  if (name == "window_is_decorated") return flag(gtk_window_get_decorated(window.window));
  if (name == "window_is_resizable") return flag(gtk_window_get_resizable(window.window));
  answer(false, command_not_found_error(name));
}

}  // namespace qm::shell::gtk
