#pragma once
// The input engine's one shared object, the holder `ENGINE` that publishes it, and the per-start run flag.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "engine/announcer.hpp"
#include "engine/engine_threads.hpp"
#include "engine/failure_mark.hpp"
#include "engine/input_event.hpp"
#include "engine/macro_snapshot.hpp"
#include "engine/player_pool.hpp"
#include "engine/player_run.hpp"
#include "engine/running_map.hpp"
#include "model/macro_model.hpp"
#include "shell/shell.hpp"

namespace qm::engine {

// Marks every synthetic record the program sends, so that the hooks recognise the program's own input.
inline constexpr std::uint64_t kOwnInputTag = 0x514D'4143'524F'5331ULL;  // "QMACROS1"

inline RunFlag make_run_flag() { return std::make_shared<std::atomic<bool>>(true); }
inline RunFlag run_flag_of(const std::shared_ptr<PlayerRun>& run) { return RunFlag(run, &run->run); }

using ClickCounter = std::shared_ptr<std::atomic<std::uint32_t>>;

struct EngineState {
  EngineState(shell::AppHandle app_handle, std::unique_ptr<InputSender> sender)
      : app(app_handle), events_tx(std::move(sender)), announcer(std::make_shared<Announcer>(app_handle)) {}
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;

  const shell::AppHandle app;

  // The macro list as an immutable snapshot: a reader takes the snapshot under the read lock, so
  // every input event is matched against one whole list, the old or the new, never a mix. A
  // readers-writer lock and nothing else: no thread sleeps waiting for a swap, so none can miss one;
  // a reader held up by a swap goes on with the queue where it was.
  struct {
    std::shared_mutex lock;
    FailureMark failure;
    std::shared_ptr<const MacroSnapshot> snapshot = std::make_shared<const MacroSnapshot>(model::MacroList{});
  } macro_list;

  // Macro id to the run flag of its player. A key is the id inside the list that its flag's run
  // holds (PlayerRun), so an entry costs no copy of the id and the key lives as long as the entry.
  // On lines of its own: every start and stop writes the mutex and the map's size, on whichever
  // thread dispatches, and a neighbour on their line would go back and forth between processors with them.
  struct alignas(64) {
    std::mutex lock;
    FailureMark failure;
    RunningMap map;  // under `lock`
    // How many stops have cleared the map. Written under `lock`; the hooks stamp it on every event
    // they send, so that a press sent before a stop starts nothing after it.
    std::atomic<std::uint64_t> stops{0};
  } running_macros;

  ClickCounter left_clicks = std::make_shared<std::atomic<std::uint32_t>>(0);
  ClickCounter right_clicks = std::make_shared<std::atomic<std::uint32_t>>(0);

  const std::unique_ptr<InputSender> events_tx;

  std::array<std::atomic<bool>, 256> key_down{};

  std::atomic<bool> capturing{false};
  std::atomic<bool> main_focused{false};
  std::atomic<bool> snap_tap{false};
  std::atomic<bool> hud_shown{false};
  std::atomic<bool> right_held{false};

  // Writes and emits "macro-state" for the dispatcher and the players.
  const std::shared_ptr<Announcer> announcer;

  // Players between two macros.
  PlayerPool players{announcer};

  // Starts player and snap-click threads. Tests put a refusing starter here to see how the engine
  // copes with a thread the system cannot create.
  ThreadStarter start_thread = &start_detached_thread;
};

// Sends an input event to the dispatcher, stamped with the stops made so far. A press may start a
// macro: a parked player is woken and dispatches the press itself (see PlayerPool::wake_early), so that
// the path from the press to the player holds one wake-up. The dispatcher thread is woken for every
// other event, and for a press when no player could take it up. The push comes before the early wake: the
// player looks at the queue after it.
inline void send_input_event(const EngineState& state, InputEvent::Kind kind, std::uint32_t code) {
  const InputEvent event{kind, code, state.running_macros.stops.load()};
  const bool press = kind == InputEvent::KeyDown || kind == InputEvent::MouseDown;
  if (!press || state.main_focused.load()) {
    (void)state.events_tx->send(event);
    return;
  }
  (void)state.events_tx->send(event, false);
  if (!state.players.wake_early()) state.events_tx->wake_receiver();
}

// The process-wide holder of the shared state. The hook procedures take no context, so they find
// the state here on every event.
class EngineHolder {
 public:
  // The state, or nothing while the holder is empty.
  std::shared_ptr<EngineState> get() const { return state_.load(std::memory_order_acquire); }

  // Fills an empty holder; an offer to a full one leaves it unchanged and releases the offered reference.
  bool set(std::shared_ptr<EngineState> state) {
    std::shared_ptr<EngineState> empty;
    return state_.compare_exchange_strong(empty, std::move(state), std::memory_order_acq_rel);
  }

  // Empties the holder and gives back what it held. The program takes the state as it ends, so a
  // trigger pressed while the macros are being stopped finds no engine and starts nothing that the
  // exit would cut short with its keys down. A hook that found the state a moment before keeps its
  // own reference, so the state outlives every user.
  std::shared_ptr<EngineState> take() { return state_.exchange(nullptr, std::memory_order_acq_rel); }

 private:
  std::atomic<std::shared_ptr<EngineState>> state_;
};

extern EngineHolder ENGINE;

}  // namespace qm::engine
