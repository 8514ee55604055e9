#pragma once
// The desktop shell port: windows, window events, events to pages, the task runtime, and the end of
// the process. One implementation per shell (GTK/WebKitGTK, WebView2, headless for tests).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/json_parsers.hpp"
#include "platform/platform.hpp"
#include "shell/window.hpp"

namespace qm::shell {

class Shell {
 public:
  virtual ~Shell() = default;

  // Emits an event with a compact JSON payload to every page of every window.
  // Returns an error text on failure.
  virtual std::optional<std::string> emit(std::string_view event, std::string_view payload_json) = 0;

  // Whether a web-view window with exactly this label exists.
  virtual bool has_window(std::string_view label) = 0;

  // Attaches a listener for the events of one window; the shell calls it on the main thread.
  // Returns false when the request could not be made.
  virtual bool listen_window(std::string_view label, std::function<void(const WindowEvent&)> listener) = 0;

  // Builds a web-view window on the main thread and waits for it. Returns the failure's text, or
  // nothing on success (a window with that label existing already is a failure).
  virtual std::optional<std::string> build_window(const WindowOptions& options) = 0;

  // Requests handed to the main thread in the order they are made; false when the hand-over failed.
  virtual bool set_ignore_cursor_events(std::string_view label, bool ignore) = 0;
  virtual bool set_position(std::string_view label, double x, double y) = 0;  // logical pixels
  // A close request reaches the window-event callback first, then the window is closed.
  virtual bool request_close(std::string_view label) = 0;

  // The window's current monitor, asked on the main thread; nothing when unknown or failed.
  virtual std::optional<MonitorInfo> current_monitor(std::string_view label) = 0;

  // Starts a task on the shell's asynchronous task runtime (a worker pool) without waiting for it.
  virtual void spawn(std::function<void()> task) = 0;

  // Ends the process with this exit code; does not return.
  [[noreturn]] virtual void exit_process(int code) = 0;

  // The JSON parsers kept for the page calls' messages and the stored files, whose memory serves
  // one read after another.
  model::JsonParsers& json_parsers() { return json_parsers_; }

 private:
  model::JsonParsers json_parsers_;
};

// A copyable handle to the running application: its shell and the operating-system ports.
class AppHandle {
 public:
  AppHandle() = default;
  AppHandle(Shell* shell, platform::Platform platform) : shell_(shell), platform_(platform) {}
  Shell& shell() const { return *shell_; }
  const platform::Platform& platform() const { return platform_; }
  explicit operator bool() const { return shell_ != nullptr; }

 private:
  Shell* shell_ = nullptr;
  platform::Platform platform_{};
};

}  // namespace qm::shell
