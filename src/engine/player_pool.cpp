#include "engine/player_pool.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/player.hpp"

namespace qm::engine {

// Shared by the pool and its threads, so that a player parked when the pool goes still has it.
struct PlayerPool::Core {
  // A parked player's place, on its own stack; only touched under `mutex`.
  struct Parked {
    std::condition_variable wake;
    std::optional<PlayerJob> job;
  };

  mutable std::mutex mutex;
  std::vector<Parked*> parked;  // the most recently parked last: its stack is the warmest
  std::size_t spares_starting = 0;
  bool closing = false;

  // Waits for the next job. False when the thread should end instead: the pool is full or closing.
  bool park(std::optional<PlayerJob>& next, bool spare) {
    std::unique_lock lock(mutex);
    if (spare) --spares_starting;
    if (closing || parked.size() >= kMaxParked) return false;
    Parked place;
    parked.push_back(&place);
    place.wake.wait(lock, [&] { return place.job.has_value() || closing; });
    if (!place.job) return false;  // closing took every place off the list
    next = std::move(place.job);
    return true;
  }
};

namespace {

void run_job(PlayerJob job) {
  play_macro(job.app, job.id, job.actions, RunFlag(job.run, &job.run->run), job.pause_after_pass, &job.run->announced);
}

// A player thread: plays the job it was made with, if any, then parks for the next one.
void player_thread(const std::shared_ptr<PlayerPool::Core>& core, std::optional<PlayerJob> job) {
  const bool spare = !job.has_value();
  if (job) {
    run_job(std::move(*job));
    job.reset();
  }
  if (!core->park(job, spare)) return;
  for (;;) {
    run_job(std::move(*job));
    job.reset();
    if (!core->park(job, false)) return;
  }
}

ThreadBody player_body(std::shared_ptr<PlayerPool::Core> core, std::optional<PlayerJob> job) {
  return ending_thread_on_failure([core = std::move(core), job = std::move(job)]() mutable {
    player_thread(core, std::move(job));
  });
}

}  // namespace

PlayerPool::PlayerPool() : core_(std::make_shared<Core>()) {}

PlayerPool::~PlayerPool() {
  std::lock_guard lock(core_->mutex);
  core_->closing = true;
  for (Core::Parked* place : core_->parked) place->wake.notify_one();
  core_->parked.clear();
}

bool PlayerPool::start(ThreadStarter start_thread, PlayerJob job) {
  {
    std::lock_guard lock(core_->mutex);
    if (!core_->parked.empty()) {
      Core::Parked* place = core_->parked.back();
      core_->parked.pop_back();
      place->job = std::move(job);
      // Under the lock: once it is released the player may have moved on and its place be gone.
      place->wake.notify_one();
      return true;
    }
  }
  return start_thread(player_body(core_, std::move(job)));
}

void PlayerPool::keep_one_ready(ThreadStarter start_thread) {
  {
    std::lock_guard lock(core_->mutex);
    if (core_->closing || !core_->parked.empty() || core_->spares_starting != 0) return;
    ++core_->spares_starting;
  }
  if (start_thread(player_body(core_, std::nullopt))) return;
  std::lock_guard lock(core_->mutex);
  --core_->spares_starting;
}

std::size_t PlayerPool::parked() const {
  std::lock_guard lock(core_->mutex);
  return core_->parked.size();
}

}  // namespace qm::engine
