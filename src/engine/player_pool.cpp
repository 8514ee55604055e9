#include "engine/player_pool.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/player.hpp"
#include "engine/futex_word.hpp"

namespace qm::engine {

// Shared by the pool and its threads, so that a player parked when the pool goes still has it.
// Each parking place is a word that says who may touch its job: a hand-over takes no lock, and
// wakes the one player it hands to.
struct PlayerPool::Core {
  explicit Core(std::shared_ptr<Announcer> stops_to) : announcer(std::move(stops_to)) {}

  // Who may touch a place's job, and whether its player sleeps. The rule that keeps an early wake
  // from being lost: a player acts on every kWoken it sees by claiming it (kWoken to kClaimed) and
  // doing the work, which looks at the input queue. Its own states after that (kClaimed, kSpinning)
  // are never kWoken, so an early wake made while it works or spins (after park_woken parked its
  // place) is a kWoken that it sees afresh, never one it takes for its own.
  enum State : std::uint32_t {
    kFree,      // nobody parked here
    kParked,    // a player sleeps on the word
    kWoken,     // woken ahead of a job that may come; its player will do the work
    kClaimed,   // its player, awake, does the work (dispatches what the hooks queued)
    kSpinning,  // its player, awake, spins for a job after its work, for a short bounded time
    kHanding,   // a starter writes the job
    kJob,       // the job is there for the player
    kClosing,   // the pool is gone: the player ends
  };
  static constexpr bool is_awake(std::uint32_t state) { return state == kWoken || state == kClaimed || state == kSpinning; }
  // Each place, and the counters, on cache lines of their own: a player watching its place awake
  // must not take the line that a starter writes for another place or counter.
  static constexpr std::size_t kLine = 64;
  struct alignas(kLine) Place {
    FutexWord state{kFree};
    std::optional<PlayerJob> job;
  };

  // A player watches this long for its job after its work, unless the dispatcher lets it go sooner.
  static constexpr std::chrono::microseconds kSpinForJob{200};

  // Where every player of the pool tells the pages that its macro stopped.
  const std::shared_ptr<Announcer> announcer;

  std::array<Place, kMaxParked> places;
  // How many places are awake (kWoken, kClaimed, kSpinning): the dispatcher settles after every
  // event, and looks at the places only when one is.
  alignas(kLine) std::atomic<std::size_t> awake{0};
  std::atomic<std::size_t> spares_starting{0};
  std::atomic<bool> closing{false};

  // What a woken player does first; see WokenPlayerWork. A player just woken reads `work` alone, with
  // no lock and no reference count, whose lines another thread wrote last and which would each be a
  // cache miss before its first send: every work ever set stays in `works` as long as the pool's
  // threads, so one that is unset while a player is at it stays valid (a dispatcher thread sets
  // one per run, so they are few).
  std::mutex work_lock;
  std::vector<std::shared_ptr<WokenPlayerWork>> works;  // under `work_lock`
  std::atomic<WokenPlayerWork*> work{nullptr};

  void set_work(std::shared_ptr<WokenPlayerWork> next) {
    std::lock_guard lock(work_lock);
    WokenPlayerWork* const raw = next.get();
    if (next && (works.empty() || works.back() != next)) works.push_back(std::move(next));
    work.store(raw, std::memory_order_release);
  }

  // What a player's work left for after its macro's first sends.
  struct Deferred {
    WokenPlayerWork* work = nullptr;
    std::uint32_t what = 0;
  };

  // Waits for the next job. False when the thread should end instead: the pool is full or closing.
  // A spare counts as starting until it has parked or given up.
  bool park(std::optional<PlayerJob>& next, bool spare, Deferred& deferred) {
    Place* place = nullptr;
    if (!closing.load()) {
      for (Place& candidate : places) {
        std::uint32_t expected = kFree;
        if (candidate.state.compare_exchange(expected, kParked)) {
          place = &candidate;
          break;
        }
      }
    }
    if (spare) spares_starting.fetch_sub(1);
    if (place == nullptr) return false;
    // The pool may have closed while this player parked: it either sees the place parked here, or
    // this look sees it closing.
    if (closing.load()) {
      std::uint32_t expected = kParked;
      if (place->state.compare_exchange(expected, kFree)) return false;
    }
    for (;;) {
      const std::uint32_t state = place->state.load(std::memory_order_acquire);
      if (state == kJob) {
        next = std::move(place->job);
        place->job.reset();
        place->state.store(kFree, std::memory_order_release);
        return true;
      }
      if (state == kClosing) {
        place->state.store(kFree, std::memory_order_release);
        return false;
      }
      if (state == kWoken) {
        // Claimed first: from here on a park_woken or an early wake cannot mistake this player's work for
        // the early wake it answers. A failed claim means the place was parked again, handed a job or closed.
        std::uint32_t expected = kWoken;
        if (!place->state.compare_exchange(expected, kClaimed)) continue;
        run_work(*place, deferred);
        expected = kClaimed;
        // Handed its job by its own work, as a press that starts a macro does: straight to it.
        if (place->state.compare_exchange(expected, kSpinning)) spin_for_job(*place);
        continue;
      }
      // A starter is writing the job: that takes nanoseconds, and it does not wake an awake player.
      if (state == kHanding) continue;
      place->state.wait(state);
    }
  }

  // Woken: dispatches what the hooks queued, which may hand this very place its job (hand prefers
  // woken places). What is left undone waits for the job's first sends, if the job is here.
  void run_work(Place& place, Deferred& deferred) {
    WokenPlayerWork* const current = work.load(std::memory_order_acquire);
    if (current == nullptr) return;
    const std::uint32_t what = current->run();
    if (what == 0) return;
    if (place.state.load(std::memory_order_acquire) == kJob && deferred.what == 0) {
      deferred = {current, what};
      return;
    }
    current->complete(what);
  }

  // Awake after its work: watches the word, without sleeping, until the job comes, the dispatcher
  // lets the player go, or the watch is over. Any change ends the watch: a new early wake is then seen
  // as kWoken by the caller's loop.
  void spin_for_job(Place& place) {
    // Real time, whatever clock the machine is given: this bounds a spin, it times nothing.
    const auto until = std::chrono::steady_clock::now() + kSpinForJob;
    // Yielding: the dispatcher may be waiting for this very processor.
    while (place.state.load(std::memory_order_acquire) == kSpinning && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    std::uint32_t expected = kSpinning;
    if (place.state.compare_exchange(expected, kParked)) awake.fetch_sub(1);
  }

  // Wakes one parked player ahead of a job that may come; true when one was, and has work to do.
  bool wake_early() {
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      std::uint32_t expected = kParked;
      if (it->state.load(std::memory_order_relaxed) != kParked || !it->state.compare_exchange(expected, kWoken)) continue;
      awake.fetch_add(1);
      // Read before the wake: once woken, the player may find no work and park again, and work
      // set after this look was set by a dispatcher thread that looks at the queue when it starts.
      const bool work_set = work.load() != nullptr;
      it->state.wake_one();
      return work_set;
    }
    return false;
  }

  // Lets every woken or watching player that has no job go back to sleep. Only the holder of the
  // dispatch role calls it, and it looks at the queue after: a press whose early wake this undoes before
  // the player claimed it is then dispatched by the holder. A player at its work is left alone.
  void park_woken() {
    if (awake.load() == 0) return;
    for (Place& place : places) {
      for (const std::uint32_t from : {kWoken, kSpinning}) {
        std::uint32_t expected = from;
        if (place.state.compare_exchange(expected, kParked)) awake.fetch_sub(1);
      }
    }
  }

  // Takes a parked player for `job`, one already awake first (the one at its work, which may be
  // the very thread dispatching this press, before one watching or just woken); false when none is
  // parked.
  bool hand(PlayerJob& job) {
    if (awake.load() != 0) {
      for (const std::uint32_t from : {kClaimed, kSpinning, kWoken}) {
        for (Place& place : places) {
          std::uint32_t expected = from;
          if (place.state.load(std::memory_order_relaxed) != from || !place.state.compare_exchange(expected, kHanding)) continue;
          awake.fetch_sub(1);
          place.job = std::move(job);
          // No wake: an awake player never sleeps on a place it sees awake or being handed.
          place.state.store(kJob, std::memory_order_release);
          return true;
        }
      }
    }
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      std::uint32_t expected = kParked;
      if (it->state.load(std::memory_order_relaxed) != kParked || !it->state.compare_exchange(expected, kHanding)) continue;
      it->job = std::move(job);
      it->state.store(kJob, std::memory_order_release);
      // The place belongs to the pool, so it outlives this wake whatever the player does meanwhile.
      it->state.wake_one();
      return true;
    }
    return false;
  }

  void close() {
    closing.store(true);
    for (Place& place : places) {
      for (const std::uint32_t from : {kParked, kWoken, kClaimed, kSpinning}) {
        std::uint32_t expected = from;
        if (place.state.compare_exchange(expected, kClosing)) place.state.wake_one();
      }
    }
  }

  std::size_t parked() const {
    std::size_t count = 0;
    for (const Place& place : places) {
      const std::uint32_t state = place.state.load();
      count += state == kParked || is_awake(state);
    }
    return count;
  }
};

namespace {

void run_job(Announcer& announcer, PlayerJob job, PlayerPool::Core::Deferred deferred = {}) {
  // What the work deferred waits until the macro's first sends are out.
  std::function<void()> after_start;
  if (deferred.what != 0) after_start = [&deferred] { deferred.work->complete(deferred.what); };
  // The job's reference becomes the flag's: no count is taken and dropped for it here.
  PlayerRun& run = *job.run;
  const RunFlag flag(std::move(job.run), &run.run);
  play_until_stopped(job.app, job.actions, flag, job.pause_after_pass, std::move(after_start));
  // Behind the start's running true in the announcer's queue: the pages hear of the stop after the start.
  announcer.post({run.id, false});
}

// A player thread: plays the job it was made with, if any, then parks for the next one.
void player_thread(const std::shared_ptr<PlayerPool::Core>& core, std::optional<PlayerJob> job) {
  const bool spare = !job.has_value();
  if (job) {
    run_job(*core->announcer, std::move(*job));
    job.reset();
  }
  PlayerPool::Core::Deferred deferred;
  for (bool first = true; core->park(job, spare && first, deferred); first = false) {
    run_job(*core->announcer, std::move(*job), std::exchange(deferred, {}));
    job.reset();
  }
  // Parking failed after work left something for a job that is not coming.
  if (deferred.what != 0) deferred.work->complete(deferred.what);
}

ThreadBody player_body(std::shared_ptr<PlayerPool::Core> core, std::optional<PlayerJob> job) {
  return ending_thread_on_failure([core = std::move(core), job = std::move(job)]() mutable {
    player_thread(core, std::move(job));
  });
}

}  // namespace

PlayerPool::PlayerPool(std::shared_ptr<Announcer> announcer) : core_(std::make_shared<Core>(std::move(announcer))) {}

PlayerPool::~PlayerPool() { core_->close(); }

bool PlayerPool::start(ThreadStarter start_thread, PlayerJob job) {
  if (core_->hand(job)) return true;
  return start_thread(player_body(core_, std::move(job)));
}

void PlayerPool::keep_one_ready(ThreadStarter start_thread) {
  if (core_->closing.load() || core_->parked() != 0 || core_->spares_starting.load() != 0) return;
  core_->spares_starting.fetch_add(1);
  if (start_thread(player_body(core_, std::nullopt))) return;
  core_->spares_starting.fetch_sub(1);
}

std::size_t PlayerPool::parked() const { return core_->parked(); }

void PlayerPool::park_woken() const { core_->park_woken(); }

bool PlayerPool::wake_early() const { return core_->wake_early(); }

void PlayerPool::set_woken_work(std::shared_ptr<WokenPlayerWork> work) { core_->set_work(std::move(work)); }

}  // namespace qm::engine
