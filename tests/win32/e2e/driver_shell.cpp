#include "driver_shell.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace qm::e2e {

std::optional<std::string> DriverShell::emit(std::string_view event, std::string_view payload_json) {
  {
    std::lock_guard lock(lock_);
    events_.push_back({std::string(event), std::string(payload_json)});
  }
  changed_.notify_all();
  return std::nullopt;
}

void DriverShell::spawn(std::function<void()> task) { std::thread(std::move(task)).detach(); }

void DriverShell::exit_process(int code) {
  std::fflush(stdout);
  ExitProcess(static_cast<UINT>(code));
}

bool DriverShell::wait_for(std::string_view name, std::string_view payload, std::chrono::milliseconds limit) {
  std::unique_lock lock(lock_);
  return changed_.wait_for(lock, limit, [&] {
    return std::any_of(events_.begin(), events_.end(),
                       [&](const EmittedEvent& e) { return e.name == name && e.payload == payload; });
  });
}

std::vector<EmittedEvent> DriverShell::events() {
  std::lock_guard lock(lock_);
  return events_;
}

void DriverShell::forget_events() {
  std::lock_guard lock(lock_);
  events_.clear();
}

}  // namespace qm::e2e
