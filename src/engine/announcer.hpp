#pragma once
// "macro-state" for the pages, written and emitted on a thread of its own: a start costs the
// dispatcher a small typed note in a queue, not the payload's writing and the shell's emit, and a
// stopping player does not wait for the pages either. One queue, emitted in order, keeps each start's
// running true before its running false, and the trues of one event in list order.
#include <memory>
#include <thread>

#include "engine/player_run.hpp"
#include "shell/shell.hpp"

namespace qm::engine {

struct MacroStateNote {
  std::shared_ptr<const PlayerRun> run;  // keeps the id alive until it is written
  bool running = false;
};

class Announcer {
 public:
  // Starts the thread. Without one (the system could not make it, or an error ended it), whoever
  // wakes it emits what is queued.
  explicit Announcer(shell::AppHandle app);
  // Emits what is queued, then ends the thread.
  ~Announcer();
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;

  // Queues a note. `wake` false leaves the thread asleep until a later post or `wake`: a caller on a
  // hot path queues under its lock and wakes once its own work is handed on and the lock released.
  void post(MacroStateNote note, bool wake = true);
  void wake();
  // Returns once every note queued before the call has been emitted (or the thread is gone).
  void flush();

  struct Core;  // shared with the thread

 private:
  std::shared_ptr<Core> core_;
  std::thread thread_;
};

}  // namespace qm::engine
