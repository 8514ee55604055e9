#pragma once
// Player threads that wait parked and ready between two macros, so that a trigger press hands its
// macro to a thread that already runs instead of creating one.
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "engine/engine_threads.hpp"
#include "engine/macro_snapshot.hpp"
#include "model/macro_model.hpp"
#include "shell/shell.hpp"

namespace qm::engine {

// One start of a macro. `run` is its run flag. `announced` turns true once the pages have been told
// that the macro started; the player waits for it before it reports the macro stopped, so that the
// pages never hear of the stop before the start.
struct PlayerRun {
  std::atomic<bool> run{true};
  std::atomic<bool> announced{false};

  void mark_announced() {
    announced.store(true);
    announced.notify_all();
  }
};

// What a player gets for one start: the macro's id and actions, which stay valid as long as the
// list they belong to (held here; a list is never changed once built), its run, and whether it
// rests after each pass.
struct PlayerJob {
  shell::AppHandle app;
  std::shared_ptr<const MacroSnapshot> list;
  std::string_view id;
  std::span<const model::Action> actions;
  std::shared_ptr<PlayerRun> run;
  bool pause_after_pass = false;
};

class PlayerPool {
 public:
  // At most this many players wait parked; one that finishes when the pool is full ends.
  static constexpr std::size_t kMaxParked = 4;

  PlayerPool();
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

  struct Core;  // shared with the pool's threads

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace qm::engine
