#include "engine/dispatcher.hpp"

#include <shared_mutex>
#include <string_view>

#include "engine/player.hpp"

namespace qm::engine {

namespace {

// Starts `macro` under the held mutex of the running-macro map.
void start_locked(const std::shared_ptr<EngineState>& state, std::map<std::string, RunFlag>& running,
                  const model::MacroDef& macro) {
  RunFlag flag = make_run_flag();
  running.emplace(macro.id, flag);
  if (!start_macro(*state, macro, flag)) running.erase(macro.id);
}

}  // namespace

DispatchOutcome dispatch_event(const std::shared_ptr<EngineState>& state, InputEvent event) {
  const bool focused = state->main_focused.load();
  const bool press = event.kind == InputEvent::KeyDown || event.kind == InputEvent::MouseDown;
  // Pressing a trigger while using the program's own window starts nothing; a release still stops.
  if (press && focused) return DispatchOutcome::Continue;
  const std::string_view kind =
      event.kind == InputEvent::KeyDown || event.kind == InputEvent::KeyUp ? std::string_view("key") : std::string_view("mouse");

  std::shared_ptr<const model::MacroList> list;
  {
    auto& macros = state->macro_list;
    if (macros.failure.is_set()) return DispatchOutcome::EndThread;
    std::shared_lock lock(macros.lock);
    if (macros.failure.is_set()) return DispatchOutcome::EndThread;
    list = macros.list;  // one whole list for the whole event, even if it is replaced meanwhile
  }

  auto& running = state->running_macros;
  for (const model::MacroDef& macro : *list) {
    if (!macro.trigger || macro.trigger->kind != kind || macro.trigger->code != event.code) continue;
    const bool toggle = macro.mode == "toggle";
    if (toggle && !press) continue;

    if (running.failure.is_set()) return DispatchOutcome::EndThread;
    MarkingMutexGuard guard(running.lock, running.failure);
    if (running.failure.is_set()) return DispatchOutcome::EndThread;
    const auto found = running.map.find(macro.id);
    if (toggle || !press) {
      if (found != running.map.end()) {
        const RunFlag flag = found->second;
        running.map.erase(found);
        flag->store(false);
      } else if (toggle) {
        start_locked(state, running.map, macro);
      }
    } else if (found == running.map.end()) {
      start_locked(state, running.map, macro);
    }
  }
  return DispatchOutcome::Continue;
}

void run_dispatcher(InputReceiver events_rx, std::shared_ptr<EngineState> state) {
  while (const auto event = events_rx.receive()) {
    if (dispatch_event(state, *event) == DispatchOutcome::EndThread) return;
  }
}

}  // namespace qm::engine
