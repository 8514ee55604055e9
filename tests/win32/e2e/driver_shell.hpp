#pragma once
// The shell the end-to-end driver runs the engine in: no web view, a window "main" that exists only
// by name, and every emitted event kept for the driver to wait on.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace qm::e2e {

struct EmittedEvent {
  std::string name;
  std::string payload;
};

class DriverShell final : public shell::Shell {
 public:
  std::optional<std::string> emit(std::string_view event, std::string_view payload_json) override;
  bool has_window(std::string_view label) override { return label == "main"; }
  bool listen_window(std::string_view, std::function<void(const shell::WindowEvent&)>) override { return true; }
  std::optional<std::string> build_window(const shell::WindowOptions&) override { return "no windows here"; }
  bool set_ignore_cursor_events(std::string_view, bool) override { return true; }
  bool set_position(std::string_view, double, double) override { return true; }
  bool request_close(std::string_view) override { return true; }
  std::optional<shell::MonitorInfo> current_monitor(std::string_view) override { return std::nullopt; }
  void spawn(std::function<void()> task) override;
  [[noreturn]] void exit_process(int code) override;

  // Waits until an event equal to (name, payload) has been emitted since the last forget_events,
  // or the time is up.
  bool wait_for(std::string_view name, std::string_view payload,
                std::chrono::milliseconds limit = std::chrono::seconds(10));
  std::vector<EmittedEvent> events();
  void forget_events();

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<EmittedEvent> events_;
};

}  // namespace qm::e2e
