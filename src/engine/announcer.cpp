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

  // The fields come in groups, each on cache lines of its own: the thread spins on some while the
  // posters write others, and a poster must not lose its line to the thread's reads at every note.
  static constexpr std::size_t kLine = 64;

  const shell::AppHandle app;
  std::condition_variable emitted_changed;
  // Set once the thread has ended: whoever wakes it then emits what is queued.
  std::atomic<bool> thread_gone{true};

  // The posters' side.
  alignas(kLine) std::mutex mutex;
  std::vector<MacroStateNote> queue;  // under `mutex`
  bool closing = false;               // under `mutex`
  std::uint64_t queued = 0;           // under `mutex`: notes queued so far
  std::uint64_t emitted = 0;          // under `mutex`: notes emitted so far, or lost to an error

  // Whether the queue has notes, for the thread to watch without the mutex; written under it.
  alignas(kLine) std::atomic<bool> has_notes{false};
  // The thread sleeps on `posted` only after setting `asleep`: only then does a wake cost its waker
  // a system call.
  alignas(kLine) std::atomic<bool> asleep{false};
  alignas(kLine) WakeWord posted;

  // After a batch, stays awake this long before sleeping: starts come in bursts (several macros on
  // one trigger, a hold's press and release), and waking a sleeper costs its waker a system call.
  static constexpr std::chrono::microseconds kStayAwake{50};
  // How long notes may gather before the thread takes them: the pages hear of a start this much later.
  static constexpr std::chrono::microseconds kGather{20};

  // Emits the queue's notes in order; an error (a shell that throws) goes to the caller, and the
  // notes after the failed one stay first in the queue.
  void emit_queued(std::vector<MacroStateNote>& batch) {
    {
      std::lock_guard lock(mutex);
      batch.swap(queue);
      has_notes.store(false, std::memory_order_relaxed);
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
          core.emitted += next;  // a note whose emit failed is done with: it is not tried again
          if (next < batch.size()) {
            core.queue.insert(core.queue.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(next)),
                              std::make_move_iterator(batch.end()));
            core.has_notes.store(true, std::memory_order_relaxed);
          }
        }
        batch.clear();
        core.emitted_changed.notify_all();
      }
    } account{*this, batch, next};
    while (next < batch.size()) {
      const MacroStateNote& note = batch[next++];
      (void)emit_macro_state(app, {std::string(note.id()), note.running()});
    }
  }

  void run() {
    std::vector<MacroStateNote> batch;
    for (;;) {
      if (has_notes.load(std::memory_order_relaxed)) {
        // Lets a burst gather first: taking every note as it comes would fight the poster for the
        // queue's mutex and cache lines note by note.
        const auto gathered = std::chrono::steady_clock::now() + kGather;
        while (std::chrono::steady_clock::now() < gathered) std::this_thread::yield();
        emit_queued(batch);
        continue;
      }
      // Real time, whatever clock the machine is given: this bounds a spin, it times nothing.
      const auto until = std::chrono::steady_clock::now() + kStayAwake;
      // Yielding in both waits: a poster may be waiting for this very processor.
      while (!has_notes.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      if (has_notes.load(std::memory_order_relaxed)) continue;
      // To sleep: say so first, then look once more, so that a poster either is seen here or sees
      // that it must wake the thread.
      const std::uint32_t seen = posted.load(std::memory_order_acquire);
      asleep.store(true);
      {
        std::lock_guard lock(mutex);
        if (queue.empty() && closing) return;
        if (!queue.empty()) {
          asleep.store(false);
          continue;
        }
      }
      posted.wait(seen);
      asleep.store(false);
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
    // Written only when it changes: the thread reads it while it waits, and a write would take the
    // line from it each time.
    if (!core_->has_notes.load(std::memory_order_relaxed)) core_->has_notes.store(true, std::memory_order_relaxed);
  }
  if (wake_thread) wake();
}

void Announcer::wake() {
  if (core_->thread_gone.load()) {
    std::vector<MacroStateNote> batch;
    core_->emit_queued(batch);
    return;
  }
  // Awake, or already being woken by someone else: it sees the queue by itself. Only the first
  // waker of a sleeping thread pays for the system call, however long the thread takes to run.
  if (!core_->asleep.load() || !core_->asleep.exchange(false)) return;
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
