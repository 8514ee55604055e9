#include "shell/headless/headless_shell.hpp"

#include <future>
#include <stdexcept>

#include "shell/command_arguments.hpp"
#include "shell/page_contract.hpp"

namespace qm::shell::headless {

bool HeadlessShell::Ticket::answered() const { return state_ && state_->done; }

HeadlessShell::HeadlessShell(Callbacks callbacks, platform::Platform platform)
    : callbacks_(std::move(callbacks)),
      platform_(platform),
      main_thread_(std::this_thread::get_id()),
      pool_(std::make_unique<TaskPool>()) {}

HeadlessShell::~HeadlessShell() {
  std::deque<MainWork> abandoned;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    abandoned.swap(main_queue_);
  }
  for (auto& work : abandoned) work(false);
  pool_.reset();
}

void HeadlessShell::start(const std::vector<WindowOptions>& windows) {
  for (const auto& options : windows)
    if (auto failure = build_on_loop(options)) throw std::runtime_error("cannot create window: " + *failure);
  if (callbacks_.setup) callbacks_.setup(handle());
}

HeadlessShell::Ticket HeadlessShell::send(std::string name, const nlohmann::json& args, std::string from) {
  return send_text(std::move(name), args.dump(), std::move(from));
}

HeadlessShell::Ticket HeadlessShell::send_text(std::string name, std::string args_json, std::string from) {
  return send_call(PageCall{std::move(name), std::move(args_json), std::nullopt, nullptr}, std::move(from));
}

HeadlessShell::Ticket HeadlessShell::send_call(PageCall page_call, std::string from) {
  Ticket ticket;
  ticket.state_ = std::make_shared<Ticket::State>();
  auto state = ticket.state_;
  CommandCall call{std::move(page_call.name), std::move(page_call.args_json), std::move(from), handle(),
                   Responder([this, state](bool ok, std::string text) {
                     {
                       std::lock_guard lock(mutex_);
                       state->answer = CallAnswer{ok, std::move(text)};
                       state->done = true;
                     }
                     wake_.notify_all();
                   }),
                   std::move(page_call.parsed_args)};
  const bool taken = callbacks_.invoke && callbacks_.invoke(call);
  if (!taken) call.responder.reject(command_not_found_error(call.name));
  return ticket;
}

CallAnswer HeadlessShell::call(std::string name, const nlohmann::json& args, std::string from) {
  return wait(send(std::move(name), args, std::move(from)));
}

CallAnswer HeadlessShell::call_text(std::string name, std::string args_json, std::string from) {
  return wait(send_text(std::move(name), std::move(args_json), std::move(from)));
}

CallAnswer HeadlessShell::call_message(std::string_view message, std::string from) {
  auto parsed = parse_page_call(message, &json_parsers());
  if (auto* refusal = std::get_if<std::string>(&parsed)) return CallAnswer{false, std::move(*refusal)};
  return wait(send_call(std::move(std::get<PageCall>(parsed)), std::move(from)));
}

CallAnswer HeadlessShell::wait(const Ticket& ticket) {
  std::unique_lock lock(mutex_);
  for (;;) {
    run_posted(lock);
    if (ticket.state_->done) break;
    wake_.wait(lock, [&] { return ticket.state_->done || !main_queue_.empty(); });
  }
  // Requests handed over just before the answer are carried out too, as a running loop would.
  run_posted(lock);
  return ticket.state_->answer;
}

void HeadlessShell::pump() {
  std::unique_lock lock(mutex_);
  run_posted(lock);
}

void HeadlessShell::run_posted(std::unique_lock<std::mutex>& lock) {
  while (!main_queue_.empty()) {
    MainWork work = std::move(main_queue_.front());
    main_queue_.pop_front();
    lock.unlock();
    try {
      work(true);
    } catch (...) {
      lock.lock();
      throw;
    }
    lock.lock();
  }
}

bool HeadlessShell::post(MainWork work) {
  {
    std::lock_guard lock(mutex_);
    if (closing_ || fail_hand_overs_) return false;
    main_queue_.push_back(std::move(work));
  }
  wake_.notify_all();
  return true;
}

void HeadlessShell::close_by_system(const std::string& label) { close_now(label); }

void HeadlessShell::set_focus(const std::string& label, bool focused) {
  {
    std::lock_guard lock(mutex_);
    auto window = windows_.find(label);
    if (window == windows_.end()) return;
    window->second.focused = focused;
  }
  deliver(label, WindowEvent{WindowEventKind::Focused, focused});
}

std::optional<WindowRecord> HeadlessShell::window(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto window = windows_.find(label);
  if (window == windows_.end()) return std::nullopt;
  return window->second;
}

std::vector<std::string> HeadlessShell::window_labels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) labels.push_back(label);
  return labels;
}

std::vector<RecordedEvent> HeadlessShell::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

std::optional<int> HeadlessShell::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

void HeadlessShell::set_monitor(std::optional<MonitorInfo> monitor) {
  std::lock_guard lock(mutex_);
  monitor_ = monitor;
}

void HeadlessShell::fail_next_build(std::string reason) {
  std::lock_guard lock(mutex_);
  next_build_failure_ = std::move(reason);
}

void HeadlessShell::fail_emits(bool fail) {
  std::lock_guard lock(mutex_);
  fail_emits_ = fail;
}

void HeadlessShell::throw_on_emit(bool fail) {
  std::lock_guard lock(mutex_);
  throw_on_emit_ = fail;
}

std::vector<std::string> HeadlessShell::payloads(const std::string& event) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  for (const auto& e : emitted_)
    if (e.name == event) found.push_back(e.payload);
  return found;
}

std::size_t HeadlessShell::count(const std::string& event, const std::string& payload) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& e : emitted_) n += e.name == event && e.payload == payload;
  return n;
}

bool HeadlessShell::wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& pred, Timeout timeout) {
  std::unique_lock lock(mutex_);
  return emitted_changed_.wait_for(lock, timeout, [&] { return pred(emitted_); });
}

bool HeadlessShell::wait_count(const std::string& event, const std::string& payload, std::size_t n, Timeout timeout) {
  return wait_for(
      [&](const std::vector<RecordedEvent>& all) {
        std::size_t seen = 0;
        for (const auto& e : all) seen += e.name == event && e.payload == payload;
        return seen >= n;
      },
      timeout);
}

std::size_t HeadlessShell::listener_count(const std::string& label) const {
  std::lock_guard lock(mutex_);
  const auto found = listeners_.find(label);
  return found == listeners_.end() ? 0 : found->second.size();
}

void HeadlessShell::fail_hand_overs(bool fail) {
  std::lock_guard lock(mutex_);
  fail_hand_overs_ = fail;
}

void HeadlessShell::set_emit_observer(std::function<void(std::string_view, std::string_view)> observer) {
  emit_observer_ = std::move(observer);
}

std::optional<std::string> HeadlessShell::emit(std::string_view event, std::string_view payload_json) {
  if (emit_observer_) emit_observer_(event, payload_json);
  std::lock_guard lock(mutex_);
  if (throw_on_emit_) throw std::runtime_error("the shell broke down");
  if (fail_emits_) return "the event could not be sent";
  RecordedEvent recorded{std::string(event), std::string(payload_json)};
  for (auto& [label, window] : windows_) window.page_events.push_back(recorded);
  emitted_.push_back(std::move(recorded));
  // Notified under the lock: once a waiter sees the event, the emitter is done with this object.
  emitted_changed_.notify_all();
  return std::nullopt;
}

WindowRecord* HeadlessShell::find(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto window = windows_.find(label);
  return window == windows_.end() ? nullptr : &window->second;
}

std::optional<std::string> HeadlessShell::build_on_loop(const WindowOptions& options) {
  std::vector<std::string> unfocused;
  {
    std::lock_guard lock(mutex_);
    if (next_build_failure_) {
      auto failure = std::move(*next_build_failure_);
      next_build_failure_.reset();
      return failure;
    }
    if (windows_.find(options.label) != windows_.end())
      return "a window with the label \"" + options.label + "\" already exists";
    WindowRecord record;
    record.options = options;
    record.monitor = monitor_;
    // A window that is built visible and focused is activated; whichever window had the focus loses it.
    record.focused = options.visible && options.focused;
    if (record.focused)
      for (auto& [label, window] : windows_)
        if (window.focused) {
          window.focused = false;
          unfocused.push_back(label);
        }
    windows_.emplace(options.label, std::move(record));
  }
  for (const auto& label : unfocused) deliver(label, WindowEvent{WindowEventKind::Focused, false});
  if (options.visible && options.focused) deliver(options.label, WindowEvent{WindowEventKind::Focused, true});
  return std::nullopt;
}

// The main thread alone adds and removes windows, so a record it found stays there while it acts.
void HeadlessShell::apply_ignore_cursor(WindowRecord& window, bool ignore) {
  std::lock_guard lock(mutex_);
  window.ignores_cursor = ignore;
}

void HeadlessShell::move_window(WindowRecord& window, double x, double y) {
  std::lock_guard lock(mutex_);
  window.position = {x, y};
}

std::optional<MonitorInfo> HeadlessShell::monitor_of(WindowRecord& window) {
  std::lock_guard lock(mutex_);
  return window.monitor;
}

void HeadlessShell::attach_listener(WindowRecord& window, std::function<void(const WindowEvent&)> listener) {
  std::lock_guard lock(mutex_);
  listeners_[window.options.label].push_back(std::move(listener));
}

// The record goes during the close: the label is kept apart from it.
void HeadlessShell::close_window(WindowRecord& window) { close_now(std::string(window.options.label)); }

void HeadlessShell::close_now(const std::string& label) {
  if (!find(label)) return;
  deliver(label, WindowEvent{WindowEventKind::CloseRequested, false});
  {
    std::lock_guard lock(mutex_);
    windows_.erase(label);
  }
  deliver(label, WindowEvent{WindowEventKind::Destroyed, false});
  std::lock_guard lock(mutex_);
  listeners_.erase(label);
}

void HeadlessShell::spawn(std::function<void()> task) { pool_->spawn(std::move(task)); }

void HeadlessShell::exit_process(int code) {
  {
    std::lock_guard lock(mutex_);
    exit_code_ = code;
  }
  throw ProcessExit{code};
}

void HeadlessShell::deliver(const std::string& label, const WindowEvent& event) {
  std::vector<std::function<void(const WindowEvent&)>> listeners;
  {
    std::lock_guard lock(mutex_);
    if (auto found = listeners_.find(label); found != listeners_.end()) listeners = found->second;
  }
  tell_window_event(label, std::move(listeners), event);
}

}  // namespace qm::shell::headless
