#include "engine/announcer.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <vector>

#include "engine/player.hpp"
#include "engine/futex_word.hpp"

namespace qm::engine {

struct Announcer::Core {
  explicit Core(shell::AppHandle app_handle) : app(app_handle) {}

  // The fields come in groups, each on cache lines of their own: the thread spins on some while the
  // posters write others, and a poster must not lose its line to the thread's reads at every note.
  static constexpr std::size_t kLine = 64;

  // A note and where it stands among the queue's notes. In the queue: its place there, 0, 1, 2...
  // In the ring: how many notes the queue had been given when it was posted, so that it goes out
  // after those and before the queue's later ones. Either way a note posted after another (the
  // player's stop after the dispatcher's start, the next start after a stop) goes out after it.
  struct alignas(kLine) Numbered {
    std::uint64_t number = 0;
    MacroStateNote note;
  };
  // A ring note: four share a cache line, so the poster's stores move to a line the thread has
  // read only every fourth note. Its number is kept to its low 32 bits: when the thread looks at
  // it, it is within 2^31 of the queue's notes emitted so far (they are those posted before it,
  // give or take the ones posted alongside), which gives back the rest.
  struct alignas(16) RingNote {
    std::uint32_t number_low = 0;
    std::uint8_t size = 0;
    bool running = false;
    std::array<char, kSerialIdCapacity> id{};
  };
  static_assert(sizeof(RingNote) == 16 && kLine % sizeof(RingNote) == 0);

  const shell::AppHandle app;
  std::condition_variable emitted_changed;
  // Set once the thread has ended: whoever wakes it then emits what is queued.
  std::atomic<bool> thread_gone{true};

  // The serial posters' ring. A slot is theirs from `ring_tail` on, and the emitter's from
  // `ring_head` to `ring_tail`; a full ring sends its poster down the queue instead.
  static constexpr std::size_t kRingSize = 1024;
  alignas(kLine) std::atomic<std::uint64_t> ring_tail{0};
  alignas(kLine) std::atomic<std::uint64_t> ring_head{0};
  // The serial posters' own: where the next note goes, and their last look at `ring_head`. Never
  // read by the thread, so a post reads nothing that the thread has just taken.
  alignas(kLine) std::uint64_t tail_own = 0;
  std::uint64_t head_seen = 0;
  alignas(kLine) std::array<RingNote, kRingSize> ring;

  // Everyone else's queue.
  alignas(kLine) std::mutex mutex;
  std::vector<Numbered> queue;  // under `mutex`
  // How many notes the queue has been given; written under `mutex`, read by the serial posters.
  std::atomic<std::uint64_t> queued{0};
  bool closing = false;                 // under `mutex`
  std::uint64_t emitted_from_ring = 0;  // under `mutex`: ring notes emitted so far, or lost to an error
  std::uint64_t emitted_queued = 0;     // under `mutex`: the same for the queue's notes

  // Whoever emits holds `emitting`: the thread, or once it is gone, whoever wakes it.
  std::mutex emitting;
  std::deque<Numbered> taken;  // under `emitting`: taken from the queue, not emitted yet
  std::uint64_t next_queued = 0;  // under `emitting`: the queue's note that goes out next

  // Whether there are notes, for the thread to watch without the mutex. A poster sets it only when it
  // sees it clear, so a serial poster may miss the thread's clearing it: the thread then finds the
  // note when it looks before sleeping, at most a stay-awake later.
  alignas(kLine) std::atomic<bool> has_notes{false};
  // The thread sleeps on `posted` only after setting `asleep`: only then does a wake cost its waker
  // a system call.
  alignas(kLine) std::atomic<bool> asleep{false};
  alignas(kLine) FutexWord posted;

  // After a batch, stays awake this long before sleeping: starts come in bursts (several macros on
  // one trigger, a hold's press and release), and waking a sleeper costs its waker a system call.
  static constexpr std::chrono::microseconds kStayAwake{50};
  // How long notes may gather before the thread takes them: the pages hear of a start this much later.
  static constexpr std::chrono::microseconds kGather{20};

  // No locked instruction: each would make the poster wait for its writes to the slot, whose line
  // the thread last read.
  void post_serial(std::string_view id, bool running) {
    const std::uint64_t tail = tail_own;
    if (tail - head_seen == kRingSize) head_seen = ring_head.load(std::memory_order_acquire);
    if (tail - head_seen == kRingSize || id.size() > kSerialIdCapacity) {
      post(MacroStateNote(id, running));
      return;
    }
    RingNote note;
    note.size = static_cast<std::uint8_t>(id.size());
    note.running = running;
    std::copy(id.begin(), id.end(), note.id.begin());
    // Acquire: the queue's notes counted here are then in the queue for whoever sees this one.
    note.number_low = static_cast<std::uint32_t>(queued.load(std::memory_order_acquire));
    // Written whole: one store to the slot's line.
    ring[tail % kRingSize] = note;
    tail_own = tail + 1;
    ring_tail.store(tail + 1, std::memory_order_release);
    if (!has_notes.load(std::memory_order_relaxed)) has_notes.store(true, std::memory_order_relaxed);
  }

  void post(MacroStateNote note) {
    std::lock_guard lock(mutex);
    const std::uint64_t number = queued.load(std::memory_order_relaxed);
    queue.push_back({number, std::move(note)});
    queued.store(number + 1, std::memory_order_release);
    // Written only when it changes: the thread reads it while it waits, and a write would take the
    // line from it each time.
    if (!has_notes.load(std::memory_order_relaxed)) has_notes.store(true, std::memory_order_relaxed);
  }

  // The number of the ring's note at `head`; under `emitting`.
  std::uint64_t ring_number(std::uint64_t head) const { return widen_ring_number(ring[head % kRingSize].number_low, next_queued); }

  bool ring_empty() const { return ring_head.load(std::memory_order_relaxed) == ring_tail.load(std::memory_order_seq_cst); }

  // Takes the queue's notes; under `emitting`.
  void take_queue() {
    std::lock_guard lock(mutex);
    has_notes.store(false, std::memory_order_relaxed);
    for (Numbered& numbered_note : queue) taken.push_back(std::move(numbered_note));
    queue.clear();
  }

  // Emits every note there is, in order; an error (a shell that throws) goes to the caller, and the
  // notes after the failed one stay for the next emitter.
  void emit_ready() {
    std::lock_guard hold(emitting);
    take_queue();
    struct Account {
      Core& core;
      std::uint64_t ring_first;
      std::uint64_t queued_first;
      ~Account() {
        const std::uint64_t ring_now = core.ring_head.load(std::memory_order_relaxed);
        if (ring_now == ring_first && core.next_queued == queued_first) return;
        {
          std::lock_guard lock(core.mutex);
          // A note whose emit failed is done with: it is not tried again.
          core.emitted_from_ring = ring_now;
          core.emitted_queued = core.next_queued;
        }
        core.emitted_changed.notify_all();
      }
    } account{*this, ring_head.load(std::memory_order_relaxed), next_queued};
    // Looked at after every take of the queue: a ring note posted before a queue note is in sight
    // once that queue note is. Otherwise only when the notes seen are out, so that the poster's
    // next store to the tail seldom finds its line taken by this thread.
    std::uint64_t tail = ring_tail.load(std::memory_order_acquire);
    for (;;) {
      const std::uint64_t head = ring_head.load(std::memory_order_relaxed);
      if (head == tail) tail = ring_tail.load(std::memory_order_acquire);
      const bool in_ring = head != tail;
      // `taken` holds the queue's notes from `next_queued` on, with no gap. Queue notes posted
      // before this ring note and not taken yet are in the queue by now.
      if (in_ring && ring_number(head) > next_queued + taken.size()) {
        take_queue();
        tail = ring_tail.load(std::memory_order_acquire);
      }
      MacroStatePayload payload;
      if (in_ring && (taken.empty() || ring_number(head) <= taken.front().number)) {
        // Read only: the slot's line stays as the poster left it.
        const RingNote& note = ring[head % kRingSize];
        payload = {std::string(note.id.data(), note.size), note.running};
        ring_head.store(head + 1, std::memory_order_release);
      } else if (!taken.empty()) {
        payload = {std::string(taken.front().note.id()), taken.front().note.running()};
        next_queued = taken.front().number + 1;
        taken.pop_front();
      } else {
        return;
      }
      (void)emit_macro_state(app, std::move(payload));
    }
  }

  void run() {
    for (;;) {
      if (has_notes.load(std::memory_order_relaxed)) {
        // Lets a burst gather first: taking every note as it comes would fight the posters for the
        // ring's and the queue's cache lines note by note.
        const auto gathered = std::chrono::steady_clock::now() + kGather;
        while (std::chrono::steady_clock::now() < gathered) std::this_thread::yield();
        emit_ready();
        continue;
      }
      // Real time, whatever clock the machine is given: this bounds a spin, it times nothing.
      const auto until = std::chrono::steady_clock::now() + kStayAwake;
      // Yielding in both waits: a poster may be waiting for this very processor.
      while (!has_notes.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      if (has_notes.load(std::memory_order_relaxed)) continue;
      // To sleep, the waiter's half of Dekker's pattern: say so first (`asleep`), then look once
      // more, so that a poster, which publishes its note and then looks at `asleep` (`wake`),
      // either is seen here or sees that it must wake the thread.
      const std::uint32_t seen = posted.load(std::memory_order_acquire);
      asleep.store(true);
      if (!ring_empty()) {
        asleep.store(false);
        emit_ready();
        continue;
      }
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
  core_->post(std::move(note));
  if (wake_thread) wake();
}

void Announcer::post_serial(std::string_view id, bool running) { core_->post_serial(id, running); }

void Announcer::wake() {
  if (core_->thread_gone.load()) {
    core_->emit_ready();
    return;
  }
  // Orders a serial post, published without a lock, before the look at `asleep`: the thread sets
  // `asleep` before its last look at the ring.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Awake, or already being woken by someone else: it sees the notes by itself. Only the first
  // waker of a sleeping thread pays for the system call, however long the thread takes to run.
  if (!core_->asleep.load() || !core_->asleep.exchange(false)) return;
  core_->posted.fetch_add(1, std::memory_order_release);
  core_->posted.wake_one();
}

void Announcer::flush() {
  wake();
  {
    std::unique_lock lock(core_->mutex);
    // The ring's tail read under the mutex orders nothing: a serial poster has published its notes
    // before its caller could call this.
    const std::uint64_t ring_target = core_->ring_tail.load(std::memory_order_acquire);
    const std::uint64_t queue_target = core_->queued.load(std::memory_order_relaxed);
    core_->emitted_changed.wait(lock, [&] {
      return (core_->emitted_from_ring >= ring_target && core_->emitted_queued >= queue_target) || core_->thread_gone.load();
    });
  }
  // A thread that ended meanwhile may have left notes: emit them here.
  if (core_->thread_gone.load()) wake();
}

}  // namespace qm::engine
