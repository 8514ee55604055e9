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
#include "engine/wake_word.hpp"

namespace qm::engine {

// Shared by the pool and its threads, so that a player parked when the pool goes still has it.
// Each parking place is a word that says who may touch its job: a hand-over takes no lock, and
// wakes the one player it hands to.
struct PlayerPool::Core {
  explicit Core(std::shared_ptr<Announcer> stops_to) : announcer(std::move(stops_to)) {}

  // Who may touch a place's job, and whether its player sleeps. The rule that keeps a rouse from
  // being lost: a player acts on every kRoused it sees by claiming it (kRoused to kOnDuty) and taking
  // up the duty, which looks at the input queue. Its own states after that (kOnDuty, kWatching) are
  // never kRoused, so a rouse made while it is at work or watching (after a settle parked its place)
  // is a kRoused that it sees afresh, never one it takes for its own.
  enum State : std::uint32_t {
    kFree,      // nobody parked here
    kParked,    // a player sleeps on the word
    kRoused,    // woken ahead of a job that may come; its player will take up the duty
    kOnDuty,    // its player, awake, is at the duty (dispatching what the hooks queued)
    kWatching,  // its player, awake, watches for a job after its duty, for a short bounded time
    kHanding,   // a starter writes the job
    kJob,       // the job is there for the player
    kClosing,   // the pool is gone: the player ends
  };
  static constexpr bool awake(std::uint32_t state) { return state == kRoused || state == kOnDuty || state == kWatching; }
  // Each place, and the counters, on cache lines of their own: a player watching its place awake
  // must not take the line that a starter writes for another place or counter.
  static constexpr std::size_t kLine = 64;
  struct alignas(kLine) Place {
    WakeWord state{kFree};
    std::optional<PlayerJob> job;
  };

  // A player watches this long for its job after its duty, unless the dispatcher lets it go sooner.
  static constexpr std::chrono::microseconds kRousedWatch{200};

  // Where every player of the pool tells the pages that its macro stopped.
  const std::shared_ptr<Announcer> announcer;

  std::array<Place, kMaxParked> places;
  // How many places are awake (kRoused, kOnDuty, kWatching): the dispatcher settles after every
  // event, and looks at the places only when one is.
  alignas(kLine) std::atomic<std::size_t> roused{0};
  std::atomic<std::size_t> spares_starting{0};
  std::atomic<bool> closing{false};

  // What a roused player does first; see RousedDuty. A player just woken reads `duty` alone, with
  // no lock and no reference count, whose lines another thread wrote last and which would each be a
  // cache miss before its first send: every duty ever set stays in `duties` as long as the pool's
  // threads, so one that is unset while a player is at it stays valid (a dispatcher thread sets
  // one per run, so they are few).
  std::mutex duty_lock;
  std::vector<std::shared_ptr<RousedDuty>> duties;  // under `duty_lock`
  std::atomic<RousedDuty*> duty{nullptr};

  void set_duty(std::shared_ptr<RousedDuty> next) {
    std::lock_guard lock(duty_lock);
    RousedDuty* const raw = next.get();
    if (next && (duties.empty() || duties.back() != next)) duties.push_back(std::move(next));
    duty.store(raw, std::memory_order_release);
  }

  // What a player's duty left for after its macro's first sends.
  struct Owed {
    RousedDuty* duty = nullptr;
    std::uint32_t what = 0;
  };

  // Waits for the next job. False when the thread should end instead: the pool is full or closing.
  // A spare counts as starting until it has parked or given up.
  bool park(std::optional<PlayerJob>& next, bool spare, Owed& owed) {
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
      if (state == kRoused) {
        // Claimed first: from here on a settle or a rouse cannot mistake this player's work for
        // the rouse it answers. A failed claim means the place was settled, handed a job or closed.
        std::uint32_t expected = kRoused;
        if (!place->state.compare_exchange(expected, kOnDuty)) continue;
        take_up_duty(*place, owed);
        expected = kOnDuty;
        // Handed its job by its own duty, as a press that starts a macro does: straight to it.
        if (place->state.compare_exchange(expected, kWatching)) watch(*place);
        continue;
      }
      // A starter is writing the job: that takes nanoseconds, and it does not wake an awake player.
      if (state == kHanding) continue;
      place->state.wait(state);
    }
  }

  // Roused: dispatches what the hooks queued, which may hand this very place its job (hand prefers
  // roused places). What is left undone waits for the job's first sends, if the job is here.
  void take_up_duty(Place& place, Owed& owed) {
    RousedDuty* const current = duty.load(std::memory_order_acquire);
    if (current == nullptr) return;
    const std::uint32_t what = current->take_up();
    if (what == 0) return;
    if (place.state.load(std::memory_order_acquire) == kJob && owed.what == 0) {
      owed = {current, what};
      return;
    }
    current->finish(what);
  }

  // Awake after its duty: watches the word, without sleeping, until the job comes, the dispatcher
  // lets the player go, or the watch is over. Any change ends the watch: a new rouse is then seen
  // as kRoused by the caller's loop.
  void watch(Place& place) {
    // Real time, whatever clock the machine is given: this bounds a spin, it times nothing.
    const auto until = std::chrono::steady_clock::now() + kRousedWatch;
    // Yielding: the dispatcher may be waiting for this very processor.
    while (place.state.load(std::memory_order_acquire) == kWatching && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    std::uint32_t expected = kWatching;
    if (place.state.compare_exchange(expected, kParked)) roused.fetch_sub(1);
  }

  // Wakes one parked player ahead of a job that may come; true when one was, and has a duty to take up.
  bool rouse() {
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      std::uint32_t expected = kParked;
      if (it->state.load(std::memory_order_relaxed) != kParked || !it->state.compare_exchange(expected, kRoused)) continue;
      roused.fetch_add(1);
      // Read before the wake: once woken, the player may find no duty and park again, and a duty
      // set after this look was set by a dispatcher thread that looks at the queue when it starts.
      const bool duty_set = duty.load() != nullptr;
      it->state.wake_one();
      return duty_set;
    }
    return false;
  }

  // Lets every roused or watching player that has no job go back to sleep. Only the holder of the
  // dispatch role calls it, and it looks at the queue after: a press whose rouse this undoes before
  // the player claimed it is then dispatched by the holder. A player at its duty is left alone.
  void settle() {
    if (roused.load() == 0) return;
    for (Place& place : places) {
      for (const std::uint32_t from : {kRoused, kWatching}) {
        std::uint32_t expected = from;
        if (place.state.compare_exchange(expected, kParked)) roused.fetch_sub(1);
      }
    }
  }

  // Takes a parked player for `job`, one already awake first (the one at its duty, which may be
  // the very thread dispatching this press, before one watching or just roused); false when none is
  // parked.
  bool hand(PlayerJob& job) {
    if (roused.load() != 0) {
      for (const std::uint32_t from : {kOnDuty, kWatching, kRoused}) {
        for (Place& place : places) {
          std::uint32_t expected = from;
          if (place.state.load(std::memory_order_relaxed) != from || !place.state.compare_exchange(expected, kHanding)) continue;
          roused.fetch_sub(1);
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
      for (const std::uint32_t from : {kParked, kRoused, kOnDuty, kWatching}) {
        std::uint32_t expected = from;
        if (place.state.compare_exchange(expected, kClosing)) place.state.wake_one();
      }
    }
  }

  std::size_t parked() const {
    std::size_t count = 0;
    for (const Place& place : places) {
      const std::uint32_t state = place.state.load();
      count += state == kParked || awake(state);
    }
    return count;
  }
};

namespace {

void run_job(Announcer& announcer, PlayerJob job, PlayerPool::Core::Owed owed = {}) {
  // What the duty left undone waits until the macro's first sends are out.
  std::function<void()> after_start;
  if (owed.what != 0) after_start = [&owed] { owed.duty->finish(owed.what); };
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
  PlayerPool::Core::Owed owed;
  for (bool first = true; core->park(job, spare && first, owed); first = false) {
    run_job(*core->announcer, std::move(*job), std::exchange(owed, {}));
    job.reset();
  }
  // Parking failed after a duty left something for a job that is not coming.
  if (owed.what != 0) owed.duty->finish(owed.what);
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

void PlayerPool::settle() const { core_->settle(); }

bool PlayerPool::rouse() const { return core_->rouse(); }

void PlayerPool::set_roused_duty(std::shared_ptr<RousedDuty> duty) { core_->set_duty(std::move(duty)); }

}  // namespace qm::engine
