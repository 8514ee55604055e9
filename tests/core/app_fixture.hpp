#pragma once
// What the application-core tests share: a temporary data root on the real file system, a clock
// that records sleeps, a headless shell wired to the program's callbacks, and an engine state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/engine_operations.hpp"
#include "config/app_identity.hpp"
#include "core/commands/invoke_handler.hpp"
#include "core/main_window_close.hpp"
#include "native_files.hpp"
#include "shell/headless/headless_shell.hpp"

namespace qm::test {

// The platform's own files port with the user's data root moved to a test folder (or to nothing),
// and faults for what the tests, which run as root, cannot make the system do: `fault` is asked
// before each step ("write", "rename", "copy", "read") with its file, and a status it gives is what
// the step answers, without doing anything.
class RootedFiles : public NativeFilesPort {
 public:
  explicit RootedFiles(fs::path root) : root_(std::move(root)) {}
  fs::path user_data_root() override { return root_; }

  std::function<std::optional<platform::FileStatus>(std::string_view step, const fs::path& file)> fault;

  platform::FileStatus write_file_flushed(const fs::path& file, std::string_view text) override {
    if (auto status = fault_of("write", file)) return *status;
    return NativeFilesPort::write_file_flushed(file, text);
  }
  platform::FileStatus replace_file(const fs::path& from, const fs::path& to) override {
    if (auto status = fault_of("rename", from)) return *status;
    return NativeFilesPort::replace_file(from, to);
  }
  platform::FileStatus copy_file_new(const fs::path& from, const fs::path& to) override {
    if (auto status = fault_of("copy", to)) return *status;
    return NativeFilesPort::copy_file_new(from, to);
  }
  std::optional<std::string> read_file(const fs::path& file, platform::FileStatus* status = nullptr) override {
    if (auto faulty = fault_of("read", file)) {
      if (status) *status = *faulty;
      return std::nullopt;
    }
    return NativeFilesPort::read_file(file, status);
  }

 private:
  std::optional<platform::FileStatus> fault_of(std::string_view step, const fs::path& file) {
    return fault ? fault(step, file) : std::nullopt;
  }
  fs::path root_;
};

// A status as a port gives it for a failed step.
inline platform::FileStatus failed_step(std::string failure, std::string step) {
  platform::FileStatus status;
  status.failure = std::move(failure);
  status.step = std::move(step);
  return status;
}

class RecordingClock : public platform::ClockPort {
 public:
  std::chrono::nanoseconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
  void sleep_for(std::chrono::nanoseconds duration) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
    if (on_sleep) on_sleep();
  }
  void spin_hint() override {}
  void request_1ms_timer_resolution() override {}
  std::vector<std::chrono::nanoseconds> sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  std::function<void()> on_sleep;

 private:
  std::mutex mutex_;
  std::vector<std::chrono::nanoseconds> sleeps_;
};

// Records when the engine asks the input port to get ready for swallowing, and whether the hooks
// could already have answered Swallow at that moment.
class SwallowingInput : public platform::InputPort {
 public:
  struct Request {
    Swallowing reason;
    bool on;
    bool flag_already_set;
    bool operator==(const Request&) const = default;
  };
  void run_hooks(platform::KeyboardHookProc, platform::MouseHookProc) override {}
  bool stop_hooks() override { return true; }
  void send_keyboard(const platform::KeyboardInput&) override {}
  void send_mouse(const platform::MouseInput&) override {}
  std::uint32_t map_vk_to_scan(std::uint32_t) override { return 0; }
  void expect_swallowing(Swallowing reason, bool on) override {
    auto engine = engine::ENGINE.get();
    bool flag = engine && (reason == Swallowing::BindCapture ? engine->capturing.load() : engine->snap_tap.load());
    std::lock_guard lock(mutex_);
    requests_.push_back({reason, on, flag});
  }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::vector<Request> requests_;
};

// Counts how often the core asks for the heap's free memory to go back to the system.
class CountingMemory : public platform::MemoryPort {
 public:
  void give_back_free_memory() override { ++asked; }
  std::atomic<int> asked{0};
};

class AppTest : public ::testing::Test {
 protected:
  ~AppTest() override { (void)engine::ENGINE.take(); }

  // Publishes an engine state, as the setup callback would.
  engine::EngineState& start_engine() {
    auto channel = engine::make_input_channel();
    engine_ = std::make_shared<engine::EngineState>(shell.handle(), std::move(channel.tx));
    engine::ENGINE.set(engine_);
    return *engine_;
  }

  // Puts a macro into the running-macro map, as the dispatcher does when it starts one.
  engine::RunFlag mark_running(const std::string& id) {
    const auto run = engine::make_player_run(id);
    std::lock_guard lock(engine_->running_macros.lock);
    engine_->running_macros.map[run->id] = engine::run_flag_of(run);
    return engine::run_flag_of(run);
  }

  std::size_t running_count() {
    std::lock_guard lock(engine_->running_macros.lock);
    return engine_->running_macros.map.size();
  }

  model::MacroList engine_macros() {
    std::shared_lock lock(engine_->macro_list.lock);
    return engine_->macro_list.snapshot->macros();
  }

  fs::path data_folder() const { return data_root / fs::path(config::kIdentifier); }
  void make_data_folder() { fs::create_directories(data_folder()); }

  TempFolder temp;
  fs::path data_root = temp.path() / "roaming";
  RootedFiles files{data_root};
  RecordingClock clock;
  SwallowingInput input;
  CountingMemory memory;
  shell::headless::HeadlessShell shell{
      shell::Callbacks{nullptr, core::on_main_window_event, core::invoke_handler},
      platform::Platform{&input, &clock, nullptr, &files, &memory}};

 private:
  std::shared_ptr<engine::EngineState> engine_;
};

inline const shell::headless::CallAnswer kNullAnswer{true, "null"};

}  // namespace qm::test
