#include "engine/announcer.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

#include "engine/player.hpp"
#include "engine/wake_word.hpp"

namespace qm::engine {

struct Announcer::Core {
  explicit Core(shell::AppHandle app_handle) : app(app_handle) {}

  const shell::AppHandle app;
  std::mutex mutex;
  std::vector<MacroStateNote> queue;  // under `mutex`
  bool closing = false;               // under `mutex`
  std::uint64_t queued = 0;           // under `mutex`: notes queued so far
  std::uint64_t emitted = 0;          // under `mutex`: notes emitted so far, or lost to an error
  std::condition_variable emitted_changed;
  // Set once the thread has ended: whoever wakes it then emits what is queued.
  std::atomic<bool> thread_gone{true};
  WakeWord posted;  // changes with every wake

  // After a batch, stays awake this long before sleeping: starts come in bursts (several macros on
  // one trigger, a hold's press and release), and waking a sleeper costs its waker a system call.
  static constexpr std::chrono::microseconds kStayAwake{50};

  // Emits the queue's notes in order; an error (a shell that throws) goes to the caller, and the
  // notes after the failed one stay first in the queue.
  void emit_queued(std::vector<MacroStateNote>& batch) {
    {
      std::lock_guard lock(mutex);
      batch.swap(queue);
    }
    std::size_t next = 0;
    struct Account {
      Core& core;
      std::vector<MacroStateNote>& batch;
      std::size_t& next;
      ~Account() {
        if (batch.empty()) return;
        {
          std::lock_guard lock(core.mutex);
          core.emitted += batch.size();
          if (next < batch.size()) {
            core.emitted -= batch.size() - next;
            core.queue.insert(core.queue.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(next)),
                              std::make_move_iterator(batch.end()));
          }
        }
        batch.clear();
        core.emitted_changed.notify_all();
      }
    } account{*this, batch, next};
    while (next < batch.size()) {
      const MacroStateNote& note = batch[next++];
      (void)emit_macro_state(app, {std::string(note.run->id), note.running});
    }
  }

  void run() {
    std::vector<MacroStateNote> batch;
    for (;;) {
      const std::uint32_t seen = posted.load(std::memory_order_acquire);
      {
        std::unique_lock lock(mutex);
        if (queue.empty()) {
          if (closing) return;
          lock.unlock();
          posted.wait(seen);
          continue;
        }
      }
      emit_queued(batch);
      // Real time, whatever clock the machine is given: this bounds a spin, it times nothing.
      const auto until = std::chrono::steady_clock::now() + kStayAwake;
      while (posted.load(std::memory_order_relaxed) == seen && std::chrono::steady_clock::now() < until) {
      }
    }
  }

  // The thread's body: an error there ends the thread, and from then on whoever wakes it emits.
  void run_guarded() {
    try {
      run();
    } catch (...) {
    }
    {
      std::lock_guard lock(mutex);
      thread_gone.store(true);
    }
    emitted_changed.notify_all();
  }
};

Announcer::Announcer(shell::AppHandle app) : core_(std::make_shared<Core>(app)) {
  core_->thread_gone.store(false);
  try {
    thread_ = std::thread([core = core_] { core->run_guarded(); });
  } catch (const std::system_error&) {
    core_->thread_gone.store(true);
  }
}

Announcer::~Announcer() {
  {
    std::lock_guard lock(core_->mutex);
    core_->closing = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
}

void Announcer::post(MacroStateNote note, bool wake_thread) {
  {
    std::lock_guard lock(core_->mutex);
    core_->queue.push_back(std::move(note));
    ++core_->queued;
  }
  if (wake_thread) wake();
}

void Announcer::wake() {
  if (core_->thread_gone.load()) {
    std::vector<MacroStateNote> batch;
    core_->emit_queued(batch);
    return;
  }
  core_->posted.fetch_add(1, std::memory_order_release);
  core_->posted.wake_one();
}

void Announcer::flush() {
  wake();
  {
    std::unique_lock lock(core_->mutex);
    const std::uint64_t target = core_->queued;
    core_->emitted_changed.wait(lock, [&] { return core_->emitted >= target || core_->thread_gone.load(); });
  }
  // A thread that ended meanwhile may have left notes: emit them here.
  if (core_->thread_gone.load()) wake();
}

}  // namespace qm::engine
