#pragma once
// A minimal shell for the engine's tests: records the events emitted to the pages, knows which
// windows exist, lets a test fire window events at the listeners, and turns the end of the
// process into an exception the test can catch.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace qm::shell::sim {

// Thrown by exit_process. Tests only.
struct ProcessExit {
  int code = 0;
};

struct EmittedEvent {
  std::string event;
  std::string payload;
  bool operator==(const EmittedEvent&) const = default;
};

class RecordingShell final : public Shell {
 public:
  using Timeout = std::chrono::milliseconds;
  static constexpr Timeout kWait{5000};

  std::optional<std::string> emit(std::string_view event, std::string_view payload_json) override {
    if (emit_observer_) emit_observer_(event, payload_json);
    std::lock_guard lock(mutex_);
    if (throw_on_emit_) throw std::runtime_error("the shell broke down");
    if (fail_emits_) return std::string("emit refused");
    emitted_.push_back({std::string(event), std::string(payload_json)});
    // Notified under the lock: once a waiter sees the event, the emitter is done with this object.
    changed_.notify_all();
    return std::nullopt;
  }
  bool has_window(std::string_view label) override {
    std::lock_guard lock(mutex_);
    return windows_.count(std::string(label)) != 0;
  }
  bool listen_window(std::string_view label, std::function<void(const WindowEvent&)> listener) override {
    std::lock_guard lock(mutex_);
    listeners_[std::string(label)].push_back(std::move(listener));
    return true;
  }
  std::optional<std::string> build_window(const WindowOptions& options) override {
    std::lock_guard lock(mutex_);
    if (!windows_.insert(options.label).second) return std::string("a window with this label exists");
    return std::nullopt;
  }
  bool set_ignore_cursor_events(std::string_view, bool) override { return true; }
  bool set_position(std::string_view, double, double) override { return true; }
  bool request_close(std::string_view) override { return true; }
  std::optional<MonitorInfo> current_monitor(std::string_view) override { return std::nullopt; }
  void spawn(std::function<void()> task) override { task(); }
  [[noreturn]] void exit_process(int code) override { throw ProcessExit{code}; }

  // Test side.
  void add_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    windows_.insert(label);
  }
  void remove_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    windows_.erase(label);
  }
  void fire(const std::string& label, const WindowEvent& event) {
    std::vector<std::function<void(const WindowEvent&)>> listeners;
    {
      std::lock_guard lock(mutex_);
      listeners = listeners_[label];
    }
    for (auto& listener : listeners) listener(event);
  }
  std::size_t listener_count(const std::string& label) const {
    std::lock_guard lock(mutex_);
    const auto found = listeners_.find(label);
    return found == listeners_.end() ? 0 : found->second.size();
  }
  // Called on the emitting thread before each event is recorded, outside the shell's lock. Set it
  // before any event flows.
  void set_emit_observer(std::function<void(std::string_view event, std::string_view payload)> observer) {
    emit_observer_ = std::move(observer);
  }
  // Makes every emit throw: a fatal error on the emitting thread.
  void throw_on_emit(bool fail) {
    std::lock_guard lock(mutex_);
    throw_on_emit_ = fail;
  }
  void fail_emits(bool fail) {
    std::lock_guard lock(mutex_);
    fail_emits_ = fail;
  }
  std::vector<EmittedEvent> emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
  }
  std::vector<std::string> payloads(const std::string& event) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const auto& e : emitted_)
      if (e.event == event) found.push_back(e.payload);
    return found;
  }
  std::size_t count(const std::string& event, const std::string& payload) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : emitted_) n += e.event == event && e.payload == payload;
    return n;
  }
  // Waits until `pred` holds for the events emitted so far.
  bool wait_for(const std::function<bool(const std::vector<EmittedEvent>&)>& pred, Timeout timeout = kWait) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return pred(emitted_); });
  }
  bool wait_count(const std::string& event, const std::string& payload, std::size_t n, Timeout timeout = kWait) {
    return wait_for(
        [&](const std::vector<EmittedEvent>& all) {
          std::size_t seen = 0;
          for (const auto& e : all) seen += e.event == event && e.payload == payload;
          return seen >= n;
        },
        timeout);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<EmittedEvent> emitted_;
  std::set<std::string> windows_;
  std::map<std::string, std::vector<std::function<void(const WindowEvent&)>>> listeners_;
  std::function<void(std::string_view, std::string_view)> emit_observer_;
  bool fail_emits_ = false;
  bool throw_on_emit_ = false;
};

}  // namespace qm::shell::sim
