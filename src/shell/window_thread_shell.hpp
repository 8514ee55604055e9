#pragma once
// What the desktop shells do alike: the windows belong to one thread (the toolkit's main or UI
// thread, or the headless shell's main thread), so every call about a window is carried there,
// finds the window by its label there, and acts on it. A shell derives from this with itself as
// `Toolkit` and keeps only what differs:
//   loop()                                 its thread: is_current(), post(work), run_and_wait(work),
//                                          which throws LoopUnreachable when it cannot hand over
//   find(label)                            the window of that label, or null (on its thread)
//   build_on_loop(options)                 builds a window (on its thread)
//   apply_ignore_cursor(window, ignore)    click-through on or off
//   move_window(window, x, y)              to logical pixels
//   close_window(window)                   the close path of a window
//   monitor_of(window)                     the monitor the window is on
//   attach_listener(window, listener)      where a window keeps its listeners; by default its
//                                          `listeners`
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/loop_unreachable.hpp"
#include "shell/shell.hpp"

namespace qm::shell {

template <typename Toolkit, typename Window>
class WindowThreadShell : public Shell {
 public:
  // A window that cannot be reached is, for the caller, not there.
  bool has_window(std::string_view label) override {
    try {
      return self().loop().run_and_wait([this, label = std::string(label)] { return self().find(label) != nullptr; });
    } catch (const LoopUnreachable&) {
      return false;
    }
  }

  // The windows' own thread attaches the listener at once, so that it hears every event from then
  // on (the setup, which runs there, attaches the main window's); another thread hands it over.
  bool listen_window(std::string_view label, std::function<void(const WindowEvent&)> listener) override {
    if (self().loop().is_current()) {
      Window* window = self().find(label);
      if (window) self().attach_listener(*window, std::move(listener));
      return window != nullptr;
    }
    return on_window(label, [this, listener = std::move(listener)](Window& window) {
      self().attach_listener(window, listener);
    });
  }

  std::optional<std::string> build_window(const WindowOptions& options) override {
    try {
      return self().loop().run_and_wait([this, options] { return self().build_on_loop(options); });
    } catch (const LoopUnreachable& unreachable) {
      return std::string("the window could not be built: ") + unreachable.what();
    }
  }

  bool set_ignore_cursor_events(std::string_view label, bool ignore) override {
    return on_window(label, [this, ignore](Window& window) { self().apply_ignore_cursor(window, ignore); });
  }

  bool set_position(std::string_view label, double x, double y) override {
    return on_window(label, [this, x, y](Window& window) { self().move_window(window, x, y); });
  }

  bool request_close(std::string_view label) override {
    return on_window(label, [this](Window& window) { self().close_window(window); });
  }

  std::optional<MonitorInfo> current_monitor(std::string_view label) override {
    try {
      return self().loop().run_and_wait([this, label = std::string(label)]() -> std::optional<MonitorInfo> {
        Window* window = self().find(label);
        if (!window) return std::nullopt;
        return self().monitor_of(*window);
      });
    } catch (const LoopUnreachable&) {
      return std::nullopt;
    }
  }

 protected:
  // Carries `act` to the windows' thread, where it runs on the window of `label` if there is one.
  // False when that thread can no longer be reached.
  template <typename Act>
  bool on_window(std::string_view label, Act act) {
    return self().loop().post([this, label = std::string(label), act = std::move(act)]() mutable {
      if (Window* window = self().find(label)) act(*window);
    });
  }

  void attach_listener(Window& window, std::function<void(const WindowEvent&)> listener) {
    window.listeners.push_back(std::move(listener));
  }

  // A window's event goes to the program's window-event callback first (which may end the process
  // on a close request), then to the listeners the window had when it happened: a listener may add
  // more while they are told. On the windows' thread.
  void tell_window_event(std::string_view label, std::vector<std::function<void(const WindowEvent&)>> listeners,
                         const WindowEvent& event) {
    if (const auto& callback = self().callbacks_.window_event) callback(AppHandle(this, self().platform_), label, event);
    for (const auto& listener : listeners) listener(event);
  }

  // The first step of a window's close, taken once however often it is asked for: the close request
  // is told. False when the window is already closing.
  bool begin_close(Window& window, std::string_view label) {
    if (window.closing) return false;
    window.closing = true;
    tell_window_event(label, window.listeners, WindowEvent{WindowEventKind::CloseRequested, false});
    return true;
  }

 private:
  Toolkit& self() { return static_cast<Toolkit&>(*this); }
};

}  // namespace qm::shell
