#pragma once
// The shell port on GTK 3 and WebKitGTK 4.1: windows holding one web view each, the pages served
// from the asset table under the application's own scheme, page calls, events to pages, and the
// GLib main loop on the main thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/application.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/shell.hpp"
#include "shell/task_pool.hpp"
#include "shell/window_thread_shell.hpp"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace qm::shell::gtk {

struct WebWindow;

class GtkShell final : public WindowThreadShell<GtkShell, WebWindow> {
 public:
  struct Options {
    // Lets a WebDriver session drive the window "main". Only the test switch turns it on.
    bool automation = false;
    // The application name WebKit reports to WebDriver (its browserName).
    std::string automation_name = "quenloria-macros";
    // How a task runs; by default on the shell's worker pool.
    std::function<void(std::function<void()>)> spawn;
    // Called once the display is open and before any window exists, so that ports which share the
    // display (the X11 input port) can start and take their place in the platform bundle.
    std::function<void(platform::Platform&)> on_display_open;
  };

  GtkShell(PackagedConfig config, Callbacks callbacks, platform::Platform platform, Options options);
  ~GtkShell() override;

  // Takes over the calling thread: creates the configured windows, calls the setup callback once,
  // and runs the event loop until the process ends.
  [[noreturn]] void run();

  std::optional<std::string> emit(std::string_view event, std::string_view payload_json) override;
  void spawn(std::function<void()> task) override;
  [[noreturn]] void exit_process(int code) override;

  // Called by the windows, on the main thread.
  void window_event(WebWindow& window, const WindowEvent& event);
  void window_destroyed(WebWindow& window);
  void page_call(WebWindow& window, std::string message, std::function<void(bool, std::string)> answer);
  void close_window(WebWindow& window);
  const PackagedConfig& config() const { return config_; }
  const Options& options() const { return options_; }
  WebKitWebContext* web_context() const { return context_; }
  AppHandle app() { return AppHandle(this, platform_); }
  // The web view a WebDriver session drives: the window "main".
  WebKitWebView* automation_view();

 private:
  friend class WindowThreadShell<GtkShell, WebWindow>;
  MainThread& loop() { return main_; }
  WebWindow* find(std::string_view label);  // main thread only
  std::optional<std::string> build_on_loop(const WindowOptions& options);
  void apply_ignore_cursor(WebWindow& window, bool ignore);
  void move_window(WebWindow& window, double x, double y);
  std::optional<MonitorInfo> monitor_of(WebWindow& window);
  void answer_window_query(WebWindow& window, const std::string& name,
                           const std::function<void(bool, std::string)>& answer);

  const PackagedConfig config_;
  const Callbacks callbacks_;
  platform::Platform platform_;  // completed once the display is open; fixed from then on
  const Options options_;
  MainThread main_;
  WebKitWebContext* context_ = nullptr;
  // Every window by label. Main thread only; other threads reach it through main_.
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  // The command bodies run here, one task per call.
  TaskPool pool_;
};

}  // namespace qm::shell::gtk
