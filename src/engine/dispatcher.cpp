#include "engine/dispatcher.hpp"

#include <optional>
#include <shared_mutex>

#include "engine/player.hpp"

namespace qm::engine {

namespace {

// A start made under the map's mutex, to be announced once the mutex is released.
struct Start {
  std::string_view id;
  std::shared_ptr<PlayerRun> run;  // null when no player could be had
};

// Starts a macro with the map's mutex held: the entry goes in, then a player gets the job.
Start start_locked(const std::shared_ptr<EngineState>& state, std::map<std::string, RunFlag>& running,
                   const std::shared_ptr<const MacroSnapshot>& list, const MacroSnapshot::Match& match) {
  const model::MacroDef& macro = list->macros()[match.position];
  auto run = std::make_shared<PlayerRun>();
  const auto entry = running.emplace(macro.id, run_flag_of(run)).first;
  PlayerJob job{state->app, list, macro.id, macro.actions, run, match.pause_after_pass};
  if (state->players.start(state->start_thread, std::move(job))) return {macro.id, std::move(run)};
  running.erase(entry);
  return {macro.id, nullptr};
}

// Tells the pages, outside the map's mutex and after the player has its job. The player waits for
// this before it reports the macro stopped, even if the emission fails or throws.
void announce(const EngineState& state, const Start& start) {
  if (!start.run) {
    // No player: the pages hear that the macro started and at once that it stopped.
    (void)emit_macro_state(state.app, {std::string(start.id), true});
    (void)emit_macro_state(state.app, {std::string(start.id), false});
    return;
  }
  struct Announced {
    PlayerRun& run;
    ~Announced() { run.mark_announced(); }
  } announced{*start.run};
  (void)emit_macro_state(state.app, {std::string(start.id), true});
}

}  // namespace

DispatchOutcome dispatch_event(const std::shared_ptr<EngineState>& state, InputEvent event) {
  const bool focused = state->main_focused.load();
  const bool press = event.kind == InputEvent::KeyDown || event.kind == InputEvent::MouseDown;
  // Pressing a trigger while using the program's own window starts nothing; a release still stops.
  if (press && focused) return DispatchOutcome::Continue;
  const TriggerKind kind =
      event.kind == InputEvent::KeyDown || event.kind == InputEvent::KeyUp ? TriggerKind::Key : TriggerKind::Mouse;

  std::shared_ptr<const MacroSnapshot> list;
  {
    auto& macros = state->macro_list;
    if (macros.failure.is_set()) return DispatchOutcome::EndThread;
    std::shared_lock lock(macros.lock);
    if (macros.failure.is_set()) return DispatchOutcome::EndThread;
    list = macros.snapshot;  // one whole list for the whole event, even if it is replaced meanwhile
  }

  auto& running = state->running_macros;
  bool started = false;
  for (const MacroSnapshot::Match& match : list->matching(kind, event.code)) {
    if (match.toggle && !press) continue;
    const model::MacroDef& macro = list->macros()[match.position];

    std::optional<Start> start;
    {
      if (running.failure.is_set()) return DispatchOutcome::EndThread;
      MarkingMutexGuard guard(running.lock, running.failure);
      if (running.failure.is_set()) return DispatchOutcome::EndThread;
      // A press made before the latest stop may still stop a macro, but it starts none: the user
      // asked for everything to stop after it.
      const bool may_start = event.stops_seen == running.stops.load();
      const auto found = running.map.find(macro.id);
      if (match.toggle || !press) {
        if (found != running.map.end()) {
          const RunFlag flag = found->second;
          running.map.erase(found);
          flag->store(false);
        } else if (match.toggle && may_start) {
          start = start_locked(state, running.map, list, match);
        }
      } else if (found == running.map.end() && may_start) {
        start = start_locked(state, running.map, list, match);
      }
    }
    if (start) {
      announce(*state, *start);
      started = started || start->run != nullptr;
    }
  }
  if (started) state->players.keep_one_ready(state->start_thread);
  return DispatchOutcome::Continue;
}

void run_dispatcher(InputReceiver events_rx, std::shared_ptr<EngineState> state) {
  while (const auto event = events_rx.receive()) {
    if (dispatch_event(state, *event) == DispatchOutcome::EndThread) return;
  }
}

}  // namespace qm::engine
