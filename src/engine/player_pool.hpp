#pragma once
// Player threads that wait parked and ready between two macros, so that a trigger press hands its
// macro to a thread that already runs instead of creating one.
//
// Each parked player owns a place: a state word changed only by compare-and-swap, on which the
// player sleeps (a futex word). A hand-off moves the word from one state to the next and wakes the
// sleeper when it was asleep; every state says who may act next, so no change is made twice or
// lost. An early wake is claimed by its player before the player acts on it (see the states in
// player_pool.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/announcer.hpp"
#include "engine/engine_threads.hpp"
#include "engine/player_run.hpp"
#include "model/macro_model.hpp"
#include "shell/shell.hpp"

namespace qm::engine {

// What a player gets for one start: its run (the flag, and the id with the list it belongs to; the
// actions stay valid as long as that list, which is never changed once built) and whether it rests
// after each pass. Where it tells the pages that it stopped is the pool's, not the job's: a job that
// held it would take and drop a reference to the announcer on every start, on two threads.
struct PlayerJob {
  shell::AppHandle app;
  std::span<const model::Action> actions;
  std::shared_ptr<PlayerRun> run;
  bool pause_after_pass = false;
};

// What a woken player does before it watches for its job: the dispatcher's role, for the presses
// the hooks queued without waking the dispatcher thread. `run` returns what it left undone
// (waking the announcer, making a spare player), which the player has `complete` do once its macro's
// first sends are out when the role handed it a job (see play_until_stopped), or at once otherwise.
class WokenPlayerWork {
 public:
  virtual ~WokenPlayerWork() = default;
  virtual std::uint32_t run() = 0;
  virtual void complete(std::uint32_t deferred) = 0;
};

class PlayerPool {
 public:
  // At most this many players wait parked; one that finishes when the pool is full ends.
  static constexpr std::size_t kMaxParked = 4;

  // Players tell `announcer` when their macro stops; they keep it while they live.
  explicit PlayerPool(std::shared_ptr<Announcer> announcer);
  // Parked players end; players still playing end when their macro stops.
  ~PlayerPool();
  PlayerPool(const PlayerPool&) = delete;
  PlayerPool& operator=(const PlayerPool&) = delete;

  // Hands the job to a parked player, or to a new thread made with `start_thread` when none is
  // parked. False when no thread could be had: the job is then dropped without running.
  bool start(ThreadStarter start_thread, PlayerJob job);

  // Makes one spare player to wait parked, unless one is parked or on its way already. Called after
  // a start, off the path from the trigger to the player.
  void keep_one_ready(ThreadStarter start_thread);

  // How many players wait parked now.
  std::size_t parked() const;

  // Wakes one parked player ahead of a start that may come, so that waking it does not follow
  // the dispatcher's own wake-up: the hooks call it for a press they send. The player takes up the
  // woken work, if one is set, then watches for its job awake, for a short bounded time. True when
  // a player was woken and work is set: that player then looks at the input queue after this
  // call. A place woken here and changed before its player looks (settled, handed a job) was
  // changed by the holder of the dispatch role, which looks at the queue after that.
  bool wake_early() const;
  // Lets woken players that got no job sleep again: the dispatcher calls it after each event.
  void park_woken() const;
  // Set by the dispatcher thread while it runs; nothing clears the work of a player already at it.
  // Every work set is kept until the pool's threads are gone, so that a woken player reads it
  // without a lock or a reference of its own.
  void set_woken_work(std::shared_ptr<WokenPlayerWork> work);

  struct Core;  // shared with the pool's threads

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace qm::engine
