#include "engine/dispatcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/engine_operations.hpp"
#include "engine/keyboard_hook.hpp"
#include "engine/mouse_hook.hpp"
#include "engine/player.hpp"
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
  // Each event as the hooks send it at this moment, stamped with the stops made so far.
  void feed(std::initializer_list<InputEvent> events) {
    for (auto e : events) {
      e.stops_seen = state->running_macros.stops.load();
      ASSERT_EQ(dispatch_event(state, e), DispatchOutcome::Continue);
    }
  }
  std::vector<std::string> running_ids() {
    std::vector<std::string> ids;
    for (const auto& [id, flag] : state->running_macros.map) {
      EXPECT_TRUE(flag->load()) << id;
      ids.emplace_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  engine::RunFlag flag_of(const std::string& id) { return state->running_macros.map.at(id); }
  // What the pages have heard of, once the announcer has emitted every note queued so far.
  std::vector<std::string> announced() {
    state->announcer->flush();
    return machine.shell.payloads("macro-state");
  }
  using Ids = std::vector<std::string>;
};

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

TEST_F(DispatcherTest, AReleaseStopsEveryHoldOnItsTriggerWhateverTheirIdsAndNumber) {
  // A release copies short ids out of the list for a few macros, and holds the list otherwise: at
  // the edges of both, every hold stops and the toggle beside them runs on.
  const std::string edge(16, 'e');
  const std::string over = std::string(16, 'o') + "\xC3\xA9";
  const std::vector<std::vector<std::string>> cases = {
      {"a", "", std::string("\0b", 2)},  // the empty id, and a byte that ends C strings
      {"h1", "h2", "h3", edge},           // as many as fit, the longest that fits
      {"h1", "h2", "h3", "h4", "h5"},     // one more than fit
      {over, "h1"},                       // too long at the start
      {"h1", "h2", edge + "x"},           // too long at the end
  };
  for (const auto& holds : cases) {
    std::vector<MacroDef> list{macro("t", key(65), "toggle")};
    for (const auto& id : holds) list.push_back(macro(id, key(65), "hold"));
    set_list(list);
    feed({press(65)});
    ASSERT_EQ(running_ids().size(), holds.size() + 1) << holds.back();
    feed({release(65)});
    EXPECT_EQ(running_ids(), Ids{"t"}) << holds.back();
    feed({press(65)});  // the toggle stops, the holds start
    feed({release(65)});
    EXPECT_TRUE(running_ids().empty()) << holds.back();
  }
}

TEST_F(DispatcherTest, AnnouncementsCarryTheIdByteForByteWhateverItsLength) {
  // Short ids are copied into the note itself, long ones onto the heap: both come out whole.
  const std::string ids[] = {"", "a\"b\\c", std::string(30, 'x'), "q\"\\/\xC3\xA9" + std::string(40, 'y') + "\x01"};
  std::vector<MacroDef> list;
  for (const auto& id : ids) list.push_back(macro(id, key(65), "toggle"));
  set_list(list);
  feed({press(65)});
  Ids expected;
  for (const auto& id : ids) expected.push_back(engine::to_compact_json(engine::MacroStatePayload{id, true}));
  EXPECT_EQ(announced(), expected);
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

TEST_F(DispatcherTest, AListReplacedWhileAnEventIsMatchedLeavesThatEventOnTheOldList) {
  // The first start of the event replaces the list, in the middle of the walk: the event goes on
  // with the list it began with, whole, and the new one applies from the next event.
  static std::shared_ptr<engine::EngineState> target;
  static int starts;
  target = state;
  starts = 0;
  state->start_thread = [](engine::ThreadBody) {
    if (starts++ == 0) {
      std::vector<MacroDef> replacement(40, macro("new", key(65), "hold"));
      replacement.push_back(macro("other", key(66), "hold"));
      engine::set_macro_list(*target, std::move(replacement));
    }
    return true;
  };
  set_list({macro("first", key(65), "hold"), macro("x", key(67), "hold"), macro("second", key(65), "hold")});
  feed({press(65)});
  target.reset();
  EXPECT_EQ(running_ids(), (Ids{"first", "second"}));
  // The release meets the new list, which does not know "first" and "second": they run on.
  feed({release(65), press(65)});
  EXPECT_EQ(running_ids(), (Ids{"first", "new", "second"}));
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

TEST_F(DispatcherTest, ARefusedStartWhoseListWasReplacedStillReportsItsId) {
  // The event's last start holds the list alone once the list is replaced under it: dropping its
  // entry frees the list that the id lives in, so the stop must be told before that.
  static std::shared_ptr<engine::EngineState> target;
  target = state;
  state->start_thread = [](engine::ThreadBody) {
    engine::set_macro_list(*target, {});
    return false;
  };
  set_list({macro("first", key(65), "toggle"), macro("second", key(65), "toggle")});
  feed({press(65)});
  target.reset();
  EXPECT_TRUE(running_ids().empty());
  EXPECT_EQ(announced(), (Ids{macro_state("first", true), macro_state("first", false), macro_state("second", true),
                              macro_state("second", false)}));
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

TEST_F(DispatcherTest, AFatalErrorWhileAnnouncingEndsOnlyTheAnnouncersThread) {
  // The announcements are written and emitted by the announcer's thread: a failure there takes that
  // thread down, but the dispatcher, the map and End go on, and what is announced later goes out
  // from the thread that wakes the announcer, in order.
  set_list({macro("m", key(65), "hold"), macro("n", key(66), "hold")});
  machine.shell.throw_on_emit(true);
  feed({press(65)});
  state->announcer->flush();  // the thread meets the error
  machine.shell.throw_on_emit(false);
  EXPECT_FALSE(state->running_macros.failure.is_set());
  const auto flag = flag_of("m");
  engine::stop_all_running(*state);
  EXPECT_FALSE(flag->load());
  EXPECT_TRUE(running_ids().empty());
  feed({press(66), release(66)});
  EXPECT_EQ(running_ids(), Ids{});
  EXPECT_EQ(announced(), Ids{macro_state("n", true)});
}

TEST_F(DispatcherTest, AFatalErrorDuringAStartMarksTheMapSoStopAllChangesNothing) {
  set_list({macro("m", key(65), "hold")});
  auto other = engine::make_run_flag();
  state->running_macros.map.emplace("other", other);
  state->start_thread = [](engine::ThreadBody) -> bool { throw std::runtime_error("no memory for the thread"); };
  EXPECT_THROW(dispatch_event(state, press(65)), std::runtime_error);
  EXPECT_TRUE(state->running_macros.failure.is_set());
  engine::stop_all_running(*state);
  EXPECT_TRUE(other->load());
  EXPECT_EQ(state->running_macros.map.size(), 2u);
  // The dispatcher thread ends there; the rest goes on.
  state->start_thread = start_nothing;
  EXPECT_EQ(dispatch_event(state, release(65)), DispatchOutcome::EndThread);
  // The pages never show as running a macro that has no player.
  EXPECT_EQ(announced(), (Ids{macro_state("m", true), macro_state("m", false)}));
}

TEST_F(DispatcherTest, AStartHoldsTheMapMutexUntilThePlayerExists) {
  // The starter runs while the dispatcher holds the map's mutex: a stop-all made meanwhile must
  // wait for the start and then stop that macro too.
  static std::thread stopper;
  static std::atomic<bool> stopper_started{false};
  static std::shared_ptr<engine::EngineState> target;
  target = state;
  state->start_thread = [](engine::ThreadBody) {
    if (stopper.joinable()) return true;  // the spare player made after the start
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

// Every stop cancels what was queued before it: a trigger pressed just before End, whose event
// still waits for the dispatcher, must not start its macro after End.
TEST_F(DispatcherTest, PressesQueuedBeforeAStopStartNothingAfterIt) {
  using engine::keyboard_hook_proc;
  const auto hook = [](std::uint64_t message, std::uint32_t vk) {
    platform::KeyboardHookRecord record;
    record.vkCode = vk;
    (void)keyboard_hook_proc(0, message, record);
  };
  const std::function<void()> stops[] = {
      [&] { hook(platform::kWmKeyDown, engine::kVkEnd); },  // End, on the hook thread
      [&] { engine::stop_all_running(*state); },            // "stop_all", "save_macros", closing
  };
  for (const auto& stop : stops) {
    const auto before = announced().size();
    set_list({macro("t", key(0x70), "toggle"), macro("h", key(0x71), "hold")});
    hook(platform::kWmKeyDown, 0x70);
    hook(platform::kWmKeyDown, 0x71);
    stop();
    hook(platform::kWmKeyUp, 0x71);
    hook(platform::kWmKeyUp, 0x70);
    for (int i = 0; i < 4; ++i) {
      const auto event = rx->receive();
      ASSERT_TRUE(event);
      ASSERT_EQ(dispatch_event(state, *event), DispatchOutcome::Continue);
    }
    EXPECT_TRUE(running_ids().empty());
    EXPECT_EQ(announced().size(), before);
    // The next press after the stop starts the macro as usual.
    hook(platform::kWmKeyDown, 0x70);
    ASSERT_EQ(dispatch_event(state, *rx->receive()), DispatchOutcome::Continue);
    EXPECT_EQ(running_ids(), Ids{"t"});
    EXPECT_EQ(announced().size(), before + 1);
    engine::stop_all_running(*state);
    hook(platform::kWmKeyUp, 0x70);
    ASSERT_EQ(dispatch_event(state, *rx->receive()), DispatchOutcome::Continue);
  }
}

// The hooks and the dispatcher on their own threads, End pressed right behind a toggle's trigger
// round after round: after every End, nothing of what came before it runs.
TEST_F(DispatcherTest, EndIsNeverOvertakenByATriggerPressedJustBeforeIt) {
  set_list({macro("t", key(0x70), "toggle"), macro("probe", key(0x71), "hold")});
  std::thread dispatcher([rx = std::move(*rx), s = state]() mutable { engine::run_dispatcher(std::move(rx), s); });
  const auto hook = [](std::uint64_t message, std::uint32_t vk) {
    platform::KeyboardHookRecord record;
    record.vkCode = vk;
    (void)engine::keyboard_hook_proc(0, message, record);
  };
  constexpr int kRounds = 300;
  int overtaken = 0;
  for (int round = 1; round <= kRounds && overtaken == 0; ++round) {
    hook(platform::kWmKeyDown, 0x70);
    hook(platform::kWmKeyUp, 0x70);
    hook(platform::kWmKeyDown, engine::kVkEnd);
    hook(platform::kWmKeyUp, engine::kVkEnd);
    // The probe's start shows that the dispatcher has handled everything sent before it.
    hook(platform::kWmKeyDown, 0x71);
    if (!machine.shell.wait_count("macro-state", macro_state("probe", true), static_cast<std::size_t>(round))) {
      ADD_FAILURE() << "the dispatcher did not handle round " << round << " in time";
      break;
    }
    {
      std::lock_guard lock(state->running_macros.lock);
      overtaken += state->running_macros.map.count("t") != 0;
    }
    hook(platform::kWmKeyUp, 0x71);
  }
  // The toggle may start when the dispatcher is quick enough to handle it before End; it must
  // never be running once End has been handled.
  EXPECT_EQ(overtaken, 0) << "a toggle pressed before End ran on after it";
  state->macro_list.failure.set();  // the dispatcher ends at the next event
  hook(platform::kWmKeyDown, 0x72);
  dispatcher.join();
}

// With real players on the simulated desktop.
class DispatcherWithPlayersTest : public EngineTest {
 protected:
  DispatcherWithPlayersTest() : EngineTest(true) {}
  ~DispatcherWithPlayersTest() override {
    engine::stop_all_running(*state);
    // Every start is announced, and every announced start is matched by its player's end, before
    // the machine goes.
    state->announcer->flush();
    machine.shell.wait_for([](const std::vector<shell::headless::RecordedEvent>& all) {
      long balance = 0;
      for (const auto& e : all) balance += e.payload.find("true") != std::string::npos ? 1 : -1;
      return balance == 0;
    });
  }
  void press_key(std::uint32_t vk) {
    const InputEvent event{InputEvent::KeyDown, vk, state->running_macros.stops.load()};
    ASSERT_EQ(dispatch_event(state, event), DispatchOutcome::Continue);
  }
};

TEST_F(DispatcherWithPlayersTest, AStoppedPlayerReleasesAndReportsWhileTheNextRunsBesideIt) {
  // The first player's release waits until another player has sent: the two must run side by side.
  // The observer outlives this body (the fixture stops the players), so what it uses is shared.
  struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::thread::id> first;
    bool second_sent = false;
    bool first_waited = false;
  };
  const auto watch = std::make_shared<Watch>();
  machine.desktop.set_send_observer([watch](const platform::sim::SentInput& input) {
    std::unique_lock lock(watch->mutex);
    if (!watch->first) watch->first = std::this_thread::get_id();
    if (std::this_thread::get_id() != *watch->first) {
      watch->second_sent = true;
      watch->changed.notify_all();
    } else if ((input.key.dwFlags & platform::kKeyeventfKeyUp) && !watch->first_waited) {
      watch->first_waited = watch->changed.wait_for(lock, std::chrono::seconds(5), [&] { return watch->second_sent; });
    }
  });
  MacroDef m = macro("m", key(65), "toggle");
  m.actions = {{"keyDown", 0x42, {}, {}}};
  engine::set_macro_list(*state, {m});
  press_key(65);
  ASSERT_TRUE(machine.desktop.wait_sent(1));
  press_key(65);  // stops the first player, whose release now waits
  press_key(65);  // starts the second
  ASSERT_TRUE(machine.shell.wait_count("macro-state", macro_state("m", false), 1));
  {
    std::lock_guard lock(watch->mutex);
    EXPECT_TRUE(watch->first_waited) << "no second player sent while the first was releasing";
  }
  const auto sent = machine.desktop.sent();
  const auto release = std::find_if(sent.begin(), sent.end(), [](const auto& r) { return r.key.dwFlags & platform::kKeyeventfKeyUp; });
  ASSERT_NE(release, sent.end());
  EXPECT_EQ(release->key.dwFlags, platform::kKeyeventfScanCode | platform::kKeyeventfKeyUp);
  EXPECT_EQ(machine.shell.count("macro-state", macro_state("m", true)), 2u);
  EXPECT_EQ(machine.shell.payloads("macro-state").front(), macro_state("m", true));
}

TEST_F(DispatcherWithPlayersTest, APlayerStoppedAtOnceReportsTheStopOnlyAfterTheStart) {
  // Stop the macro while its start is being announced and give the player every chance to report
  // its stop first.
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  machine.shell.set_emit_observer([stopped, state = state, &shell = machine.shell](std::string_view, std::string_view payload) {
    if (payload != macro_state("m", true) || stopped->exchange(true)) return;
    engine::stop_all_running(*state);
    (void)shell.wait_count("macro-state", macro_state("m", false), 1, std::chrono::milliseconds(300));
  });
  MacroDef m = macro("m", key(65), "hold");
  m.actions = {{"keyDown", 0x42, {}, {}}, {"delay", {}, {}, 1}};
  engine::set_macro_list(*state, {m});
  press_key(65);
  ASSERT_TRUE(machine.shell.wait_count("macro-state", macro_state("m", false), 1));
  EXPECT_EQ(machine.shell.payloads("macro-state"), (std::vector<std::string>{macro_state("m", true), macro_state("m", false)}));
}

TEST_F(DispatcherWithPlayersTest, AStoppedPlayerWaitsParkedAndTakesTheNextStart) {
  static std::atomic<int> threads_made;
  threads_made = 0;
  state->start_thread = [](engine::ThreadBody body) {
    ++threads_made;
    return engine::start_detached_thread(std::move(body));
  };
  MacroDef m = macro("m", key(65), "toggle");
  m.actions = {{"keyDown", 0x42, {}, {}}, {"keyUp", 0x42, {}, {}}};
  engine::set_macro_list(*state, {m});
  press_key(65);
  press_key(65);
  ASSERT_TRUE(machine.shell.wait_count("macro-state", macro_state("m", false), 1));
  // The player and the spare made after its start both wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (state->players.parked() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(state->players.parked(), 2u);
  const int made = threads_made;
  const auto sent_before = machine.desktop.sent().size();
  press_key(65);
  ASSERT_TRUE(machine.desktop.wait_sent(sent_before + 2));
  EXPECT_EQ(threads_made, made) << "the start made a thread although players were parked";
  EXPECT_EQ(state->players.parked(), 1u);

  // A press wakes the parked player early ahead of its start; one woken for nothing sleeps again.
  press_key(65);
  ASSERT_TRUE(machine.shell.wait_count("macro-state", macro_state("m", false), 2));
  while (state->players.parked() < 2 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5)) std::this_thread::yield();
  ASSERT_EQ(state->players.parked(), 2u);
  state->players.wake_early();
  state->players.park_woken();
  state->players.wake_early();
  const auto sent_woken = machine.desktop.sent().size();
  press_key(65);
  ASSERT_TRUE(machine.desktop.wait_sent(sent_woken + 2));
  EXPECT_EQ(threads_made, made) << "the start made a thread although a player was woken for it";
  EXPECT_EQ(state->players.parked(), 1u);
}

// A woken player reads its work without a reference of its own: one unset while the player is at
// it, with every other reference to it gone, must still be whole when the player finishes it.
TEST_F(DispatcherWithPlayersTest, AWorkUnsetWhileAPlayerIsAtItStaysWholeUntilItIsDone) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    std::uint32_t finished_with = 0;
  };
  class HeldWork final : public engine::WokenPlayerWork {
   public:
    explicit HeldWork(std::shared_ptr<Gate> gate) : gate_(std::move(gate)), left_(std::make_unique<std::uint32_t>(7)) {}
    std::uint32_t run() override {
      std::unique_lock lock(gate_->mutex);
      gate_->entered = true;
      gate_->changed.notify_all();
      gate_->changed.wait(lock, [&] { return gate_->open; });
      return *left_;
    }
    void complete(std::uint32_t deferred) override {
      std::lock_guard lock(gate_->mutex);
      gate_->finished_with = deferred + *left_;
      gate_->changed.notify_all();
    }

   private:
    const std::shared_ptr<Gate> gate_;
    const std::unique_ptr<std::uint32_t> left_;  // freed with the work: a read after that is caught
  };

  state->players.keep_one_ready(state->start_thread);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (state->players.parked() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(state->players.parked(), 1u);

  const auto gate = std::make_shared<Gate>();
  // Should an assertion below give up, the player is let out of the work rather than left waiting.
  struct OpenAtEnd {
    Gate& gate;
    ~OpenAtEnd() {
      std::lock_guard lock(gate.mutex);
      gate.open = true;
      gate.changed.notify_all();
    }
  } open_at_end{*gate};
  state->players.set_woken_work(std::make_shared<HeldWork>(gate));
  ASSERT_TRUE(state->players.wake_early());
  {
    std::unique_lock lock(gate->mutex);
    ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(5), [&] { return gate->entered; }));
  }
  state->players.set_woken_work(nullptr);  // the pool's was the last reference outside the player
  {
    std::unique_lock lock(gate->mutex);
    gate->open = true;
    gate->changed.notify_all();
    // No job came of it, so what the work deferred is done at once.
    ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(5), [&] { return gate->finished_with != 0; }));
    EXPECT_EQ(gate->finished_with, 14u);
  }
  // The player parks again, and a later press wakes it early to no work.
  while (state->players.parked() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(state->players.parked(), 1u);
  EXPECT_FALSE(state->players.wake_early());
  state->players.park_woken();
}

TEST_F(DispatcherWithPlayersTest, PlayersBeyondThePoolsSizeEndInsteadOfParking) {
  std::vector<MacroDef> list;
  for (std::uint32_t i = 0; i < engine::PlayerPool::kMaxParked + 3; ++i) {
    MacroDef m = macro("m" + std::to_string(i), key(65), "hold");
    m.actions = {{"delay", {}, {}, 1}, {"delay", {}, {}, 1}};
    list.push_back(m);
  }
  engine::set_macro_list(*state, list);
  press_key(65);
  ASSERT_TRUE(machine.shell.wait_count("macro-state", macro_state("m0", true), 1));
  engine::stop_all_running(*state);
  ASSERT_TRUE(machine.shell.wait_for([&](const std::vector<shell::headless::RecordedEvent>& all) {
    return std::count_if(all.begin(), all.end(), [](const auto& e) { return e.payload.find("false") != std::string::npos; }) ==
           static_cast<long>(list.size());
  }));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(state->players.parked(), engine::PlayerPool::kMaxParked);
}

// The hooks on one thread, the dispatcher on its own, players parked: a press is left queued for
// the player it wakes early, every other event wakes the dispatcher thread. Presses and releases,
// back to back and paced so that players park between them, must all be dispatched, in order,
// whoever takes them up; the last press, alone, too.
TEST_F(DispatcherWithPlayersTest, EveryEventTheHooksSendIsDispatchedWhoeverTakesItUp) {
  const std::vector<model::Action> actions = {{"keyDown", 0x41, {}, {}}, {"keyUp", 0x41, {}, {}}};
  MacroDef held = macro("k", key(0x70), "hold");
  held.actions = actions;
  MacroDef clicked = macro("b", button(3), "hold");
  clicked.actions = actions;
  MacroDef last = macro("t", key(0x71), "toggle");
  last.actions = actions;
  engine::set_macro_list(*state, {held, clicked, last});
  std::thread dispatcher([rx = std::move(*rx), s = state]() mutable { engine::run_dispatcher(std::move(rx), s); });
  const auto key_hook = [](std::uint64_t message, std::uint32_t vk) {
    platform::KeyboardHookRecord record;
    record.vkCode = vk;
    (void)engine::keyboard_hook_proc(0, message, record);
  };
  const auto middle_button = [](std::uint64_t message) { (void)engine::mouse_hook_proc(0, message, {}); };

  constexpr int kRounds = 400;
  for (int round = 1; round <= kRounds; ++round) {
    key_hook(platform::kWmKeyDown, 0x70);
    if (round % 3 == 0) middle_button(platform::kWmMButtonDown);
    key_hook(platform::kWmKeyUp, 0x70);
    if (round % 3 == 0) middle_button(platform::kWmMButtonUp);
    // Now and then the players get the time to stop and park, so that the next press wakes one early.
    if (round % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(round % 8 == 0 ? 2000 : 300));
  }
  // A release dispatched before its press, or an event never dispatched, leaves a macro running or
  // an announcement missing.
  EXPECT_TRUE(machine.shell.wait_count("macro-state", macro_state("k", false), kRounds, std::chrono::seconds(20)))
      << "not every press and release of the key was dispatched";
  EXPECT_TRUE(machine.shell.wait_count("macro-state", macro_state("b", false), kRounds / 3, std::chrono::seconds(20)))
      << "not every press and release of the button was dispatched";
  // The last press, once a player waits parked, is left to the player it wakes early alone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (state->players.parked() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_NE(state->players.parked(), 0u) << "no player parked after the rounds";
  key_hook(platform::kWmKeyDown, 0x71);
  EXPECT_TRUE(machine.shell.wait_count("macro-state", macro_state("t", true), 1, std::chrono::seconds(20)))
      << "the last press was never dispatched, or its start never announced";
  {
    std::lock_guard lock(state->running_macros.lock);
    EXPECT_EQ(state->running_macros.map.size(), 1u);
    EXPECT_EQ(state->running_macros.map.count("t"), 1u);
  }
  EXPECT_EQ(machine.shell.count("macro-state", macro_state("k", true)), static_cast<std::size_t>(kRounds));

  state->macro_list.failure.set();  // the dispatcher ends at the next event
  key_hook(platform::kWmKeyUp, 0x72);
  dispatcher.join();
}

// The dispatch role's contract: one holder at a time, and a holder letting go hears of an event
// pushed without a wake while it held the role, which nobody else may be going to take up.
TEST(InputChannelRole, LettingGoReportsWhatWasQueuedMeanwhile) {
  auto ends = engine::make_input_channel();
  engine::InputChannel& channel = ends.rx.channel();
  ASSERT_TRUE(channel.try_take_role());
  EXPECT_FALSE(channel.try_take_role());
  EXPECT_FALSE(channel.pop().has_value());
  ASSERT_TRUE(ends.tx->send(press(65), false));
  EXPECT_TRUE(channel.release_role()) << "an event queued while the role was held went unnoticed";
  ASSERT_TRUE(channel.try_take_role());
  EXPECT_EQ(channel.pop(), press(65));
  EXPECT_FALSE(channel.release_role());
}

}  // namespace
}  // namespace qm::test
