#pragma once
// The shell port on Win32 and WebView2: top-level windows each hosting one web view, the pages served
// from the asset table under the program's own origin, page calls as web messages, events to every
// page, and the Win32 message loop on the UI (main) thread. Every WebView2 call happens on that
// thread; other threads hand their requests to it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/application.hpp"
#include "shell/shell.hpp"
#include "shell/task_pool.hpp"
#include "shell/window_thread_shell.hpp"
#include "shell/webview2/com.hpp"
#include "shell/webview2/ui_thread.hpp"
#include "shell/webview2/webview2_loader.hpp"
#include "shell/webview2/webview2_sdk.hpp"

namespace qm::shell::webview2 {

class WebWindow;

class WebView2Shell final : public WindowThreadShell<WebView2Shell, WebWindow> {
 public:
  struct Options {
    // Stops what the program runs (every macro, and the keys and buttons they hold) before a
    // failure ends it; returns once that is done.
    std::function<void(AppHandle)> stop;
    // Shows the user why the program ends; returns once the user has read it.
    std::function<void(const std::string& message)> tell;
  };

  WebView2Shell(PackagedConfig config, Callbacks callbacks, platform::Platform platform, Options options);
  ~WebView2Shell() override;

  // Takes over the calling thread: finds WebView2, makes its environment, creates the configured
  // windows, calls the setup callback once, and runs the message loop until the process ends.
  [[noreturn]] void run();

  std::optional<std::string> emit(std::string_view event, std::string_view payload_json) override;
  void spawn(std::function<void()> task) override;
  [[noreturn]] void exit_process(int code) override;

  // Called by the windows, on the UI thread.
  void window_event(WebWindow& window, const WindowEvent& event);
  void close_window(WebWindow& window);
  void window_destroyed(WebWindow& window);
  void page_message(WebWindow& window, const std::string& text);
  // A window's web view could not be made or its first page not loaded: fatal for "main" (exit
  // code 101); another window is closed and the reason written to standard error.
  void window_failed(WebWindow& window, const std::string& message);
  // The runtime failed for good while the program ran: every macro is stopped, the user is told,
  // and the process ends with exit code 1.
  [[noreturn]] void runtime_lost(const std::string& message);
  const PackagedConfig& config() const { return config_; }
  ICoreWebView2Environment* environment() const { return environment_.get(); }
  HICON icon() const { return icon_; }
  AppHandle app() { return AppHandle(this, platform_); }

 private:
  friend class WindowThreadShell<WebView2Shell, WebWindow>;
  UiThread& loop() { return ui_; }
  void environment_ready(HRESULT result, ICoreWebView2Environment* environment);
  WebWindow* find(std::string_view label);  // UI thread only
  std::optional<std::string> build_on_loop(const WindowOptions& options);
  void apply_ignore_cursor(WebWindow& window, bool ignore);
  void move_window(WebWindow& window, double x, double y);
  std::optional<MonitorInfo> monitor_of(WebWindow& window);
  void answer_window_query(WebWindow& window, std::uint64_t id, const std::string& name);
  void release_web_views();
  [[noreturn]] void fatal(const std::string& message);
  [[noreturn]] void end_after_failure(const std::string& message, int code);

  const PackagedConfig config_;
  const Callbacks callbacks_;
  const platform::Platform platform_;
  const Options options_;
  UiThread ui_;
  Loader loader_;
  Com<ICoreWebView2Environment> environment_;
  HICON icon_ = nullptr;
  // Every window by label. UI thread only; other threads reach it through ui_.
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  TaskPool pool_;
};

}  // namespace qm::shell::webview2
