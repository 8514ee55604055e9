#include "engine/dispatcher.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "engine/engine_operations.hpp"
#include "support/engine_fixture.hpp"

namespace qm::test {
namespace {

using engine::dispatch_event;
using engine::DispatchOutcome;
using engine::InputEvent;
using model::MacroDef;
using model::Trigger;

MacroDef macro(std::string id, std::optional<Trigger> trigger, std::string mode) {
  MacroDef m;
  m.id = std::move(id);
  m.name = "n";
  m.trigger = std::move(trigger);
  m.mode = std::move(mode);
  return m;
}
Trigger key(std::uint32_t code) { return {"key", code}; }
Trigger button(std::uint32_t code) { return {"mouse", code}; }

constexpr InputEvent press(std::uint32_t vk) { return {InputEvent::KeyDown, vk}; }
constexpr InputEvent release(std::uint32_t vk) { return {InputEvent::KeyUp, vk}; }

// The dispatcher's rules, with players that are never run: the running-macro map and the
// announcements show what started and what stopped.
class DispatcherTest : public EngineTest {
 protected:
  DispatcherTest() { state->start_thread = start_nothing; }
  void set_list(std::vector<MacroDef> list) { engine::set_macro_list(*state, std::move(list)); }
  void feed(std::initializer_list<InputEvent> events) {
    for (const auto& e : events) ASSERT_EQ(dispatch_event(state, e), DispatchOutcome::Continue);
  }
  std::vector<std::string> running_ids() {
    std::vector<std::string> ids;
    for (const auto& [id, flag] : state->running_macros.map) {
      EXPECT_TRUE(flag->load()) << id;
      ids.push_back(id);
    }
    return ids;
  }
  engine::RunFlag flag_of(const std::string& id) { return state->running_macros.map.at(id); }
  std::vector<std::string> announced() { return machine.shell.payloads("macro-state"); }
  using Ids = std::vector<std::string>;
};

TEST_F(DispatcherTest, OnlyAnExactKindAndCodeMatch) {
  set_list({macro("none", std::nullopt, "hold"), macro("Key", Trigger{"Key", 65}, "hold"),
            macro("KEY", Trigger{"KEY", 65}, "hold"), macro("keyboard", Trigger{"keyboard", 65}, "hold"),
            macro("key ", Trigger{"key ", 65}, "hold"), macro("mouse1", button(1), "hold"), macro("key1", key(1), "hold"),
            macro("key65", key(65), "hold")});
  feed({press(65)});
  EXPECT_EQ(running_ids(), Ids{"key65"});
  feed({press(1)});
  EXPECT_EQ(running_ids(), (Ids{"key1", "key65"}));
  feed({{InputEvent::MouseDown, 1}, {InputEvent::MouseDown, 65}});
  EXPECT_EQ(running_ids(), (Ids{"key1", "key65", "mouse1"}));
  feed({{InputEvent::MouseUp, 1}, release(1)});
  EXPECT_EQ(running_ids(), Ids{"key65"});
}

TEST_F(DispatcherTest, ToggleStartsStopsAndStartsAfreshWithANewFlag) {
  set_list({macro("t", key(65), "toggle")});
  feed({press(65), release(65)});
  const auto first = flag_of("t");
  feed({press(65)});
  EXPECT_FALSE(first->load());
  EXPECT_TRUE(running_ids().empty());
  feed({release(65), press(65)});
  EXPECT_NE(flag_of("t"), first);
  EXPECT_EQ(announced(), (Ids{macro_state("t", true), macro_state("t", true)}));
}

TEST_F(DispatcherTest, EveryModeButExactlyToggleIsHold) {
  for (const std::string mode : {"hold", "", "Toggle", "TOGGLE", "toggle ", "anything"}) {
    SCOPED_TRACE(mode);
    set_list({macro("h", key(65), mode)});
    feed({press(65), press(65)});  // a repeated press of a held macro changes nothing
    const auto flag = flag_of("h");
    feed({release(65)});
    EXPECT_FALSE(flag->load());
    EXPECT_TRUE(running_ids().empty());
    feed({release(65)});  // a release without an entry does nothing
  }
}

TEST_F(DispatcherTest, FocusDropsPressesButNeverReleases) {
  set_list({macro("h", key(65), "hold"), macro("t", key(66), "toggle")});
  feed({press(65), press(66)});
  const auto hold = flag_of("h");
  const auto toggle = flag_of("t");
  state->main_focused = true;
  feed({press(66)});  // does not stop the toggle macro
  EXPECT_TRUE(toggle->load());
  feed({release(65)});  // the hold macro stops
  EXPECT_FALSE(hold->load());
  feed({press(65)});
  state->main_focused = false;
  feed({release(65)});  // pressed while focused, released after: nothing started, nothing to stop
  EXPECT_EQ(running_ids(), Ids{"t"});
  EXPECT_EQ(announced().size(), 2u);
}

TEST_F(DispatcherTest, MacrosOnOneTriggerAreHandledInListOrder) {
  set_list({macro("h1", key(65), "hold"), macro("t", key(65), "toggle"), macro("h2", key(65), "hold")});
  feed({press(65)});
  EXPECT_EQ(announced(), (Ids{macro_state("h1", true), macro_state("t", true), macro_state("h2", true)}));
  feed({release(65)});
  EXPECT_EQ(running_ids(), Ids{"t"});
  feed({press(65)});  // the holds start again, the toggle stops
  EXPECT_EQ(running_ids(), (Ids{"h1", "h2"}));
}

TEST_F(DispatcherTest, MacrosSharingAnIdShareOneEntry) {
  // Two holds with one id on one trigger: only the first plays.
  set_list({macro("same", key(65), "hold"), macro("same", key(65), "hold")});
  feed({press(65)});
  EXPECT_EQ(announced().size(), 1u);
  feed({release(65)});
  EXPECT_TRUE(running_ids().empty());

  // Two holds with one id on different triggers: B's press does nothing, B's release stops A's start.
  set_list({macro("ab", key(65), "hold"), macro("ab", key(66), "hold")});
  feed({press(65)});
  const auto started_by_a = flag_of("ab");
  feed({press(66)});
  EXPECT_EQ(flag_of("ab"), started_by_a);
  feed({release(66)});
  EXPECT_FALSE(started_by_a->load());
  EXPECT_TRUE(running_ids().empty());

  // Two toggles with one id: the second stops what the first just started.
  set_list({macro("tt", key(67), "toggle"), macro("tt", key(67), "toggle")});
  feed({press(67)});
  EXPECT_TRUE(running_ids().empty());
  EXPECT_EQ(announced().back(), macro_state("tt", true));
}

TEST_F(DispatcherTest, AfterStopAllTheNextPressStartsAgain) {
  set_list({macro("h", key(65), "hold"), macro("t", key(66), "toggle")});
  feed({press(65), press(66)});
  engine::stop_all_running(*state);
  feed({release(65)});
  EXPECT_TRUE(running_ids().empty());
  feed({press(66), press(65)});  // the toggle starts rather than stops
  EXPECT_EQ(running_ids(), (Ids{"h", "t"}));
}

TEST_F(DispatcherTest, TheListInForceIsTheOneTakenForTheEvent) {
  set_list({macro("old", key(65), "hold")});
  feed({press(65)});
  set_list({});
  feed({release(65)});  // the new, empty list no longer knows the trigger: the old macro keeps running
  EXPECT_EQ(running_ids(), Ids{"old"});
  set_list({macro("new", key(65), "hold")});
  feed({press(65)});
  EXPECT_EQ(running_ids(), (Ids{"new", "old"}));
}

TEST_F(DispatcherTest, APlayerThatCannotStartLeavesNoEntryAndIsReportedStopped) {
  state->start_thread = refuse_thread;
  set_list({macro("m", key(65), "toggle")});
  feed({press(65)});
  EXPECT_TRUE(running_ids().empty());
  EXPECT_EQ(announced(), (Ids{macro_state("m", true), macro_state("m", false)}));
  state->start_thread = start_nothing;
  feed({press(65)});  // the next press starts it rather than stopping a ghost
  EXPECT_EQ(running_ids(), Ids{"m"});
}

TEST_F(DispatcherTest, AMarkedLockEndsTheDispatcherWithoutStartingAnything) {
  set_list({macro("m", key(65), "hold")});
  state->running_macros.failure.set();
  EXPECT_EQ(dispatch_event(state, press(65)), DispatchOutcome::EndThread);
  EXPECT_TRUE(state->running_macros.map.empty());
  EXPECT_EQ(dispatch_event(state, press(66)), DispatchOutcome::Continue);  // no match, no mutex

  auto ends = engine::make_input_channel();
  auto other = std::make_shared<engine::EngineState>(machine.app(), std::move(ends.tx));
  other->macro_list.failure.set();
  ASSERT_TRUE(other->events_tx->send(press(65)));
  engine::run_dispatcher(std::move(ends.rx), other);  // returns at the marked list lock
  EXPECT_TRUE(other->running_macros.map.empty());
}

TEST_F(DispatcherTest, AFatalErrorDuringAStartMarksTheMapSoStopAllChangesNothing) {
  set_list({macro("m", key(65), "hold")});
  auto other = engine::make_run_flag();
  state->running_macros.map.emplace("other", other);
  machine.shell.throw_on_emit(true);
  EXPECT_THROW(dispatch_event(state, press(65)), std::runtime_error);
  EXPECT_TRUE(state->running_macros.failure.is_set());
  engine::stop_all_running(*state);
  EXPECT_TRUE(other->load());
  EXPECT_EQ(state->running_macros.map.size(), 2u);
  // The dispatcher thread ends there; the rest goes on.
  machine.shell.throw_on_emit(false);
  EXPECT_EQ(dispatch_event(state, release(65)), DispatchOutcome::EndThread);
}

TEST_F(DispatcherTest, AStartHoldsTheMapMutexUntilThePlayerExists) {
  // The starter runs while the dispatcher holds the map's mutex: a stop-all made meanwhile must
  // wait for the start and then stop that macro too.
  static std::thread stopper;
  static std::atomic<bool> stopper_started{false};
  static std::shared_ptr<engine::EngineState> target;
  target = state;
  state->start_thread = [](engine::ThreadBody) {
    stopper = std::thread([] {
      stopper_started = true;
      engine::stop_all_running(*target);
    });
    while (!stopper_started) std::this_thread::yield();
    return true;
  };
  set_list({macro("m", key(65), "hold")});
  feed({press(65)});
  stopper.join();
  target.reset();
  EXPECT_TRUE(running_ids().empty());
  EXPECT_EQ(announced(), Ids{macro_state("m", true)});
}

// With real players on the simulated desktop.
class DispatcherWithPlayersTest : public EngineTest {
 protected:
  DispatcherWithPlayersTest() : EngineTest(true) {}
  ~DispatcherWithPlayersTest() override {
    engine::stop_all_running(*state);
    // Every announced start is matched by its player's end before the machine goes.
    machine.shell.wait_for([](const std::vector<shell::headless::RecordedEvent>& all) {
      long balance = 0;
      for (const auto& e : all) balance += e.payload.find("true") != std::string::npos ? 1 : -1;
      return balance == 0;
    });
  }
};

TEST_F(DispatcherWithPlayersTest, AStoppedPlayerReleasesAndReportsWhileTheNextRunsBesideIt) {
  MacroDef m = macro("m", key(65), "toggle");
  m.actions = {{"keyDown", 0x42, {}, {}}};
  engine::set_macro_list(*state, {m});
  ASSERT_EQ(dispatch_event(state, press(65)), DispatchOutcome::Continue);
  ASSERT_TRUE(machine.desktop.wait_sent(1));
  ASSERT_EQ(dispatch_event(state, press(65)), DispatchOutcome::Continue);
  ASSERT_TRUE(machine.shell.wait_count("macro-state", macro_state("m", false), 1));
  const auto sent = machine.desktop.sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.back().key.dwFlags, platform::kKeyeventfScanCode | platform::kKeyeventfKeyUp);
  EXPECT_EQ(machine.shell.payloads("macro-state").front(), macro_state("m", true));
}

}  // namespace
}  // namespace qm::test
