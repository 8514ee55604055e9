// The dispatch rules as traces: a macro list, the events as the hooks send them, and the starts and
// stops that must follow. Each trace runs twice: through the rules alone, against the expected
// starts and stops; and through the dispatcher on the simulated desktop, whose running-macro map
// must hold what the rules say after every event.
//
//   list:   one macro per ';': trigger, mode, id. A trigger is F1..F24, a letter A..Z, K<code>
//           (any key), M<button> (1 left .. 5 X2), kind:code with the kind as written (quotes keep
//           spaces: "key ":65), or - for none. The mode is a word or a quoted text.
//   events: d:<trigger> a press, u:<trigger> a release; a trailing ^ sends it before the latest
//           end; end (End, or any stop of everything); focus and blur (the main window's focus).
//   expect: start <id> and stop <id>, in order, separated by commas; End stops in id order.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dispatch_rules.hpp"
#include "engine/dispatcher.hpp"
#include "engine/engine_operations.hpp"
#include "support/engine_fixture.hpp"
#include "support/trace_text.hpp"

namespace qm::test {
namespace {

using engine::InputEvent;

model::Trigger trigger_of(const std::string& name) {
  if (const auto colon = name.rfind(':'); colon != std::string::npos && colon > 0) {
    return {name.substr(0, colon), static_cast<std::uint32_t>(std::stoul(name.substr(colon + 1)))};
  }
  if (name.size() >= 2 && name[0] == 'F') return {"key", 0x70 + static_cast<std::uint32_t>(std::stoul(name.substr(1))) - 1};
  if (name.size() >= 2 && name[0] == 'K') return {"key", static_cast<std::uint32_t>(std::stoul(name.substr(1)))};
  if (name.size() >= 2 && name[0] == 'M') return {"mouse", static_cast<std::uint32_t>(std::stoul(name.substr(1)))};
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return {"key", static_cast<std::uint32_t>(name[0])};
  throw std::invalid_argument("no such trigger: " + name);
}

struct Step {
  enum Kind { Event, End, Focus, Blur } kind = Event;
  InputEvent event;
  bool before_latest_end = false;
};

struct Trace {
  model::MacroList list;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

Trace parse(const std::string& text) {
  Trace trace;
  for (const std::string& section : split(text, '|')) {
    const auto colon = section.find(':');
    const std::string name = section.substr(0, colon);
    const std::string body = section.substr(colon + 1);
    if (name == "list") {
      for (const std::string& entry : split(body, ';')) {
        const auto words = split(entry, ' ');
        if (words.size() != 3) throw std::invalid_argument("a macro is trigger, mode, id: " + entry);
        model::MacroDef macro;
        if (words[0] != "-") macro.trigger = trigger_of(words[0]);
        macro.mode = words[1];
        macro.id = words[2];
        macro.name = "n";
        trace.list.push_back(macro);
      }
    } else if (name == "events") {
      for (std::string word : split(body, ' ')) {
        Step step;
        if (word == "end" || word == "focus" || word == "blur") {
          step.kind = word == "end" ? Step::End : word == "focus" ? Step::Focus : Step::Blur;
        } else {
          if (word.back() == '^') {
            step.before_latest_end = true;
            word.pop_back();
          }
          const bool press = word.rfind("d:", 0) == 0;
          if (!press && word.rfind("u:", 0) != 0) throw std::invalid_argument("no such event: " + word);
          const model::Trigger trigger = trigger_of(word.substr(2));
          const bool mouse = trigger.kind == "mouse";
          step.event.kind = mouse ? (press ? InputEvent::MouseDown : InputEvent::MouseUp) : (press ? InputEvent::KeyDown : InputEvent::KeyUp);
          step.event.code = trigger.code;
        }
        trace.steps.push_back(step);
      }
    } else if (name == "expect") {
      if (split(body, ' ') != std::vector<std::string>{"-"}) trace.expected = split(body, ',');
    } else {
      throw std::invalid_argument("no such section: " + name);
    }
  }
  return trace;
}

// The rules alone: the starts and stops, and what runs after each step.
struct RulesRun {
  std::vector<std::string> effects;
  std::vector<std::set<std::string>> running_after;
};

RulesRun run_rules(const Trace& trace) {
  const engine::MacroSnapshot snapshot(trace.list);
  RulesRun run;
  std::set<std::string> running;
  std::uint64_t stops = 0;
  bool focused = false;
  for (const Step& step : trace.steps) {
    if (step.kind == Step::End) {
      for (const std::string& id : running) run.effects.push_back("stop " + id);
      running.clear();
      ++stops;
    } else if (step.kind != Step::Event) {
      focused = step.kind == Step::Focus;
    } else {
      const InputEvent& event = step.event;
      engine::EventFacts facts;
      facts.press = event.kind == InputEvent::KeyDown || event.kind == InputEvent::MouseDown;
      facts.focused = focused;
      facts.after_latest_stop = !(step.before_latest_end && stops > 0);
      const auto kind = event.kind == InputEvent::KeyDown || event.kind == InputEvent::KeyUp ? engine::TriggerKind::Key
                                                                                           : engine::TriggerKind::Mouse;
      const auto matches = snapshot.matching(kind, event.code);
      engine::decide_event(
          snapshot.macros(), matches, facts, [&](std::string_view id) { return running.count(std::string(id)) != 0; },
          [&](std::size_t i, engine::Verdict verdict) {
            const std::string id = snapshot.macros()[matches[i].position].id;
            if (verdict == engine::Verdict::Start) {
              running.insert(id);
              run.effects.push_back("start " + id);
            } else {
              running.erase(id);
              run.effects.push_back("stop " + id);
            }
          });
    }
    run.running_after.push_back(running);
  }
  return run;
}

class DispatchTraceTest : public EngineTest {
 protected:
  DispatchTraceTest() { state->start_thread = start_nothing; }

  // The trace through the dispatcher: what runs after each step must be what the rules say.
  void run_dispatcher(const Trace& trace, const RulesRun& rules) {
    engine::stop_all_running(*state);
    state->main_focused = false;
    engine::set_macro_list(*state, trace.list);
    const std::uint64_t first_stops = state->running_macros.stops.load();
    for (std::size_t s = 0; s < trace.steps.size(); ++s) {
      const Step& step = trace.steps[s];
      if (step.kind == Step::End) {
        engine::stop_all_running(*state);
      } else if (step.kind != Step::Event) {
        state->main_focused = step.kind == Step::Focus;
      } else {
        InputEvent event = step.event;
        const std::uint64_t now = state->running_macros.stops.load();
        event.stops_seen = step.before_latest_end && now > first_stops ? now - 1 : now;
        ASSERT_EQ(engine::dispatch_event(state, event), engine::DispatchOutcome::Continue) << "step " << s + 1;
      }
      std::set<std::string> running;
      for (const auto& [id, flag] : state->running_macros.map) {
        EXPECT_TRUE(flag->load()) << id;
        running.emplace(id);
      }
      const std::vector<std::string> want(rules.running_after[s].begin(), rules.running_after[s].end());
      const std::vector<std::string> got(running.begin(), running.end());
      ASSERT_EQ(want, got) << "the dispatcher's running macros after step " << s + 1 << ":\n" << diff(want, got);
    }
  }

  void check(const std::string& text) {
    SCOPED_TRACE(text);
    const Trace trace = parse(text);
    const RulesRun rules = run_rules(trace);
    EXPECT_EQ(trace.expected, rules.effects) << "starts and stops:\n" << diff(trace.expected, rules.effects);
    run_dispatcher(trace, rules);
  }
};

TEST_F(DispatchTraceTest, EachTraceStartsAndStopsWhatItSays) {
  const char* const traces[] = {
      // A hold runs while its trigger is down, a toggle from one press to the next; End stops all.
      "list: F1 hold a; F2 toggle b | events: d:F1 d:F2 u:F1 end | expect: start a, start b, stop a, stop b",
      "list: A toggle t | events: d:A u:A d:A u:A d:A | expect: start t, stop t, start t",
      // Only the exact kind and code match: the kind's spelling counts, a macro without a trigger
      // never starts.
      "list: - hold none; Key:65 hold Key; KEY:65 hold KEY; keyboard:65 hold keyboard; \"key \":65 hold spaced;"
      " mouse:1 hold mouse1; key:1 hold key1; key:65 hold key65"
      " | events: d:K65 d:K1 d:M1 d:M65 u:M1 u:K1"
      " | expect: start key65, start key1, start mouse1, stop mouse1, stop key1",
      // Every mode but exactly "toggle" is hold; a repeated press of a running hold changes
      // nothing, and a release with nothing running does nothing.
      "list: A hold h | events: d:A d:A u:A u:A | expect: start h, stop h",
      "list: A \"\" h | events: d:A d:A u:A u:A | expect: start h, stop h",
      "list: A Toggle h | events: d:A d:A u:A u:A | expect: start h, stop h",
      "list: A TOGGLE h | events: d:A d:A u:A u:A | expect: start h, stop h",
      "list: A \"toggle \" h | events: d:A d:A u:A u:A | expect: start h, stop h",
      "list: A anything h | events: d:A d:A u:A u:A | expect: start h, stop h",
      // The main window's focus drops presses, never releases.
      "list: A hold h; B toggle t | events: d:A d:B focus d:B u:A d:A blur u:A | expect: start h, start t, stop h",
      // Macros on one trigger go in list order.
      "list: A hold h1; A toggle t; A hold h2 | events: d:A u:A d:A"
      " | expect: start h1, start t, start h2, stop h1, stop h2, start h1, stop t, start h2",
      // Macros sharing an id share one run: the second of two holds on one trigger does nothing;
      // on two triggers the second's release stops the first's start; two toggles stop at once.
      "list: A hold same; A hold same | events: d:A u:A | expect: start same, stop same",
      "list: A hold ab; B hold ab | events: d:A d:B u:B u:A | expect: start ab, stop ab",
      "list: C toggle tt; C toggle tt | events: d:C | expect: start tt, stop tt",
      // After a stop of everything the next press starts again, a toggle included.
      "list: A hold h; B toggle t | events: d:A d:B end u:A d:B d:A | expect: start h, start t, stop h, stop t, start t, start h",
      // A press sent before the latest stop starts nothing after it, but may still stop.
      "list: F1 toggle t; F2 hold h | events: end d:F1^ d:F2^ u:F2 u:F1 d:F1 | expect: start t",
      "list: A toggle t | events: end d:A d:A^ | expect: start t, stop t",
      "list: A hold h | events: end d:A u:A^ | expect: start h, stop h",
      // Mouse buttons are triggers of their own kind.
      "list: M4 hold x1; K4 hold four | events: d:M4 d:K4 u:M4 | expect: start x1, start four, stop x1",
      // Nothing matches: nothing happens.
      "list: A hold h | events: d:B u:B d:M1 | expect: -",
  };
  for (const char* trace : traces) check(trace);
}

}  // namespace
}  // namespace qm::test
