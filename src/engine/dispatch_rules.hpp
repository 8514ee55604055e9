#pragma once
// The dispatch rules: given the macros an event's trigger matches, which of them are running, and
// the event, which macros start and which stop. No lock, thread or clock: the dispatcher calls this
// with the running-macro map under its mutex and applies each verdict as it comes; the rules' tests
// call it with a set of ids.
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/macro_snapshot.hpp"
#include "model/macro_model.hpp"

namespace qm::engine {

// What the rules need to know of an event besides its trigger.
struct EventFacts {
  bool press = false;
  // The program's own main window has the focus: a press then starts and stops nothing.
  bool focused = false;
  // Every stop made so far had been made when the hook sent the event. A press made before the
  // latest stop may still stop a macro, but it starts none: the user asked for everything to stop
  // after it.
  bool after_latest_stop = true;
};

enum class Verdict { Nothing, Start, Stop };

// An event that starts and stops nothing, whatever it matches.
constexpr bool changes_nothing(const EventFacts& event) { return event.press && event.focused; }

// One matching macro's verdict: a press starts a macro that is not running; pressed again, a
// toggle stops; a release stops a hold; a press sent before the latest stop only stops a toggle.
// Every mode that is not exactly "toggle" is hold.
constexpr Verdict verdict_for(const EventFacts& event, bool toggle, bool running) {
  if (changes_nothing(event)) return Verdict::Nothing;
  if (event.press && event.after_latest_stop) {
    if (!running) return Verdict::Start;
    return toggle ? Verdict::Stop : Verdict::Nothing;
  }
  const bool stops = event.press ? toggle : !toggle;
  return stops && running ? Verdict::Stop : Verdict::Nothing;
}

// Whether a release could stop this macro, whatever runs: the macros whose ids a release needs.
constexpr bool release_may_stop(bool toggle) { return !toggle; }

// The verdicts of one event, for its matches in list order. `running(id)` says whether a macro of
// that id runs now, as changed by the verdicts before (macros sharing an id share one run);
// `act(index_in_matches, verdict)` is called for each start and stop, and applies it before the
// next match is looked at.
template <typename IsRunning, typename Act>
void decide_event(const model::MacroList& macros, std::span<const MacroSnapshot::Match> matches, const EventFacts& event,
                  IsRunning&& running, Act&& act) {
  if (changes_nothing(event)) return;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const MacroSnapshot::Match& match = matches[i];
    if (!event.press && match.toggle) continue;
    const std::string_view id = macros[match.position].id;
    const Verdict verdict = verdict_for(event, match.toggle, running(id));
    if (verdict != Verdict::Nothing) act(i, verdict);
  }
}

}  // namespace qm::engine
