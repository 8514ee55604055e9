#pragma once
// A shell without a screen, for tests and benchmarks: windows are records, each page is a recorder
// of the events it receives, and calls are made by name with JSON from the test. The thread that
// creates the shell is its main thread, the windows' thread: work handed to it runs whenever that
// thread waits for an answer (call, wait) or pumps, and a call that waits for the main thread runs
// at once when the main thread makes it.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/application.hpp"
#include "shell/page_contract.hpp"
#include "shell/shell.hpp"
#include "shell/task_pool.hpp"
#include "shell/window_thread_shell.hpp"

namespace qm::shell::headless {

// Thrown by exit_process so that the test sees the exit, and the code, where it happened.
struct ProcessExit {
  int code = 0;
};

struct RecordedEvent {
  std::string name;
  std::string payload;  // compact JSON
  bool operator==(const RecordedEvent&) const = default;
};

// What the calling page receives: a JSON text, or an error text.
struct CallAnswer {
  bool ok = false;
  std::string text;
  bool operator==(const CallAnswer&) const = default;
};

struct WindowRecord {
  WindowOptions options;
  bool ignores_cursor = false;
  std::optional<std::pair<double, double>> position;  // the last one set, logical pixels
  std::optional<MonitorInfo> monitor;
  bool focused = false;
  std::vector<RecordedEvent> page_events;
};

class HeadlessShell final : public WindowThreadShell<HeadlessShell, WindowRecord> {
 public:
  // A call sent but perhaps not yet answered.
  class Ticket {
   public:
    bool answered() const;

   private:
    friend class HeadlessShell;
    struct State {
      bool done = false;
      CallAnswer answer;
    };
    std::shared_ptr<State> state_;
  };

  explicit HeadlessShell(Callbacks callbacks = {}, platform::Platform platform = {});
  // Refuses further main-thread work, then lets every started task run to its end.
  ~HeadlessShell() override;

  AppHandle handle() { return AppHandle(this, platform_); }

  // The event loop's start: builds the configured windows, then calls the setup callback once.
  void start(const std::vector<WindowOptions>& windows);

  // Sends a page call from window `from` to the command handler and waits for its answer. The
  // arguments go as their compact text, as a page sends them.
  CallAnswer call(std::string name, const nlohmann::json& args = nlohmann::json::object(), std::string from = "main");
  // The same with the argument text as it is, well-formed or not.
  CallAnswer call_text(std::string name, std::string args_json, std::string from = "main");
  // The same from the message text itself, as a page's invoke() sends it to a real shell: read by
  // the one page-call parser, refused with its text when it is no call.
  CallAnswer call_message(std::string_view message, std::string from = "main");
  // Sends a page call without waiting: the handler runs now, the answer comes later.
  Ticket send(std::string name, const nlohmann::json& args = nlohmann::json::object(), std::string from = "main");
  Ticket send_text(std::string name, std::string args_json, std::string from = "main");
  // The same with the arguments as the page-call parser left them.
  Ticket send_call(PageCall call, std::string from = "main");
  // Waits for the answer, carrying out main-thread work meanwhile, and then whatever is still queued.
  CallAnswer wait(const Ticket& ticket);
  // Carries out every request queued for the main thread.
  void pump();

  // The system's close command for a window: the close request reaches the window-event callback,
  // then the window is closed. On the main thread, where the system's window events arrive.
  void close_by_system(const std::string& label);
  // The user moves the keyboard focus into (true) or out of (false) a window.
  void set_focus(const std::string& label, bool focused);

  std::optional<WindowRecord> window(const std::string& label) const;
  std::vector<std::string> window_labels() const;
  std::vector<RecordedEvent> emitted() const;  // every emission, in order
  std::vector<std::string> payloads(const std::string& event) const;  // of one event, in order
  std::size_t count(const std::string& event, const std::string& payload) const;
  // Waits until `pred` holds for the emissions so far; false when the time runs out first.
  using Timeout = std::chrono::milliseconds;
  static constexpr Timeout kWait{5000};
  bool wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& pred, Timeout timeout = kWait);
  bool wait_count(const std::string& event, const std::string& payload, std::size_t n, Timeout timeout = kWait);
  std::size_t listener_count(const std::string& label) const;
  std::optional<int> exit_code() const;

  // The monitor of the windows built from now on; nothing means "unknown".
  void set_monitor(std::optional<MonitorInfo> monitor);
  void fail_next_build(std::string reason);
  void fail_emits(bool fail);
  // Makes every emit throw: a fatal error on the emitting thread.
  void throw_on_emit(bool fail);
  // Called on the emitting thread before each emission is recorded, outside the shell's lock. Set
  // it before any event flows.
  void set_emit_observer(std::function<void(std::string_view event, std::string_view payload)> observer);
  void fail_hand_overs(bool fail);

  // Shell; the window calls are WindowThreadShell's.
  std::optional<std::string> emit(std::string_view event, std::string_view payload_json) override;
  void spawn(std::function<void()> task) override;
  [[noreturn]] void exit_process(int code) override;

 private:
  friend class WindowThreadShell<HeadlessShell, WindowRecord>;
  // A piece of main-thread work: called with true to carry it out, false when the shell closes first.
  using MainWork = std::function<void(bool carry_out)>;

  // The main thread as the windows' thread.
  class MainLoop {
   public:
    explicit MainLoop(HeadlessShell& shell) : shell_(shell) {}
    bool is_current() const { return shell_.on_main_thread(); }
    // Queued for the main thread's next wait or pump, even when made on the main thread.
    bool post(std::function<void()> work) {
      return shell_.post([work = std::move(work)](bool carry_out) mutable {
        if (carry_out) work();
      });
    }
    // At once on the main thread; from another thread, waits until the main thread waits or pumps.
    // A failure of the work is the main thread's too: it goes on from its wait or pump.
    template <class F>
    auto run_and_wait(F work) -> std::invoke_result_t<F> {
      using R = std::invoke_result_t<F>;
      if (is_current()) return work();
      auto promise = std::make_shared<std::promise<R>>();
      auto result = promise->get_future();
      const bool posted = shell_.post([promise, work = std::move(work)](bool carry_out) mutable {
        if (!carry_out) return promise->set_exception(std::make_exception_ptr(LoopUnreachable(kClosing)));
        try {
          promise->set_value(work());
        } catch (...) {
          promise->set_exception(std::current_exception());
          throw;
        }
      });
      if (!posted) throw LoopUnreachable(kClosing);
      return result.get();
    }

   private:
    static constexpr const char* kClosing = "the shell is closing";
    HeadlessShell& shell_;
  };

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  bool post(MainWork work);
  void run_posted(std::unique_lock<std::mutex>& lock);

  // What WindowThreadShell asks of a shell, on the main thread.
  MainLoop& loop() { return loop_; }
  WindowRecord* find(std::string_view label);
  std::optional<std::string> build_on_loop(const WindowOptions& options);
  void apply_ignore_cursor(WindowRecord& window, bool ignore);
  void move_window(WindowRecord& window, double x, double y);
  void close_window(WindowRecord& window);
  std::optional<MonitorInfo> monitor_of(WindowRecord& window);
  void attach_listener(WindowRecord& window, std::function<void(const WindowEvent&)> listener);

  void close_now(const std::string& label);
  void deliver(const std::string& label, const WindowEvent& event);

  Callbacks callbacks_;
  platform::Platform platform_;
  std::thread::id main_thread_;
  MainLoop loop_{*this};

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // main-thread work queued, or a call answered
  std::condition_variable emitted_changed_;
  std::deque<MainWork> main_queue_;
  bool closing_ = false;
  std::map<std::string, WindowRecord, std::less<>> windows_;
  std::map<std::string, std::vector<std::function<void(const WindowEvent&)>>, std::less<>> listeners_;
  std::vector<RecordedEvent> emitted_;
  std::optional<MonitorInfo> monitor_;
  std::optional<std::string> next_build_failure_;
  bool fail_emits_ = false;
  bool throw_on_emit_ = false;
  std::function<void(std::string_view, std::string_view)> emit_observer_;
  bool fail_hand_overs_ = false;
  std::optional<int> exit_code_;

  std::unique_ptr<TaskPool> pool_;  // last, so that no task outlives the state above
};

}  // namespace qm::shell::headless
