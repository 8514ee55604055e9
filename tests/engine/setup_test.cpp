#include "engine/setup.hpp"

#include <gtest/gtest.h>

#include "engine/engine_operations.hpp"
#include "engine/keyboard_hook.hpp"
#include "support/engine_fixture.hpp"

namespace qm::test {
namespace {

using platform::kWmKeyDown;
using platform::kWmKeyUp;
using shell::WindowEvent;
using shell::WindowEventKind;

TEST(SingleInstanceName, IsTheNameWithItsNulInUtf16) {
  EXPECT_EQ(engine::kSingleInstanceName.size(), 31u);
  EXPECT_EQ(engine::kSingleInstanceName.substr(0, 30), std::u16string_view(u"QuenloriaMacros_SingleInstance"));
  EXPECT_EQ(engine::kSingleInstanceName.back(), u'\0');
}

TEST(SingleInstanceClaim, TheFirstClaimHoldsTheNamedLockLaterOnesAndARefusedLockFail) {
  platform::sim::SimSingleInstance lock;
  EXPECT_TRUE(engine::claim_single_instance(lock));
  EXPECT_EQ(lock.last_name(), std::u16string(engine::kSingleInstanceName));
  EXPECT_FALSE(engine::claim_single_instance(lock));
  platform::sim::SimSingleInstance broken;
  broken.refuse_all();
  EXPECT_FALSE(engine::claim_single_instance(broken));
}

TEST(FocusListener, FollowsOnlyFocusEventsAndNothingWhileTheHolderIsEmpty) {
  engine::on_main_window_focus(WindowEvent{WindowEventKind::Focused, true});  // empty holder: nothing happens
  SimMachine machine;
  auto ends = engine::make_input_channel();
  auto state = std::make_shared<engine::EngineState>(machine.app(), std::move(ends.tx));
  engine::ENGINE.set(state);
  EXPECT_FALSE(state->main_focused.load());
  engine::on_main_window_focus({WindowEventKind::Focused, true});
  EXPECT_TRUE(state->main_focused.load());
  for (const auto kind : {WindowEventKind::Moved, WindowEventKind::Resized, WindowEventKind::CloseRequested,
                          WindowEventKind::Destroyed, WindowEventKind::ScaleFactorChanged, WindowEventKind::ThemeChanged}) {
    engine::on_main_window_focus({kind, false});
  }
  EXPECT_TRUE(state->main_focused.load());
  engine::on_main_window_focus({WindowEventKind::Focused, false});
  EXPECT_FALSE(state->main_focused.load());
  (void)engine::ENGINE.take();
}

// The holder is filled once at the start; taken at the end, it is empty for every hook from then on,
// while whoever took it (and any hook that found it a moment before) keeps the state.
TEST(EngineHolder, IsFilledOnceAndTakenWhole) {
  SimMachine machine;
  auto first = std::make_shared<engine::EngineState>(machine.app(), engine::make_input_channel().tx);
  auto second = std::make_shared<engine::EngineState>(machine.app(), engine::make_input_channel().tx);
  engine::EngineHolder holder;
  EXPECT_FALSE(holder.get());
  EXPECT_TRUE(holder.set(first));
  EXPECT_FALSE(holder.set(second));
  EXPECT_EQ(holder.get(), first);
  const auto found_before = holder.get();
  EXPECT_EQ(holder.take(), first);
  EXPECT_FALSE(holder.get());
  EXPECT_FALSE(holder.take());
  EXPECT_EQ(found_before, first);
  EXPECT_TRUE(holder.set(second));
  EXPECT_EQ(holder.get(), second);
}

// The whole engine as setup_app starts it, on a simulated machine. Its threads are detached and
// never stopped in the product, so the machine outlives the test; the test ends each thread through
// its seam: the hook loop by a quit, the meter through its clock, the dispatcher at a marked lock.
class StartedEngineTest : public ::testing::Test {
 protected:
  StartedEngineTest() : machine(keep(new SimMachine(false, platform::sim::SimClock::Mode::Gated))) {}
  ~StartedEngineTest() override {
    if (auto state = engine::ENGINE.get()) {
      engine::stop_all_running(*state);
      machine.desktop.stop_hooks();
      EXPECT_TRUE(machine.desktop.wait_hooks_removed());
      machine.sim_clock.shutdown();
      state->macro_list.failure.set();
      (void)state->events_tx->send({engine::InputEvent::KeyUp, 0});
    }
    (void)engine::ENGINE.take();
  }
  SimMachine& machine;

 private:
  // Left alive, and reachable, for the detached threads that may still be on their way out.
  static SimMachine& keep(SimMachine* machine) {
    static auto* const kept = new std::vector<SimMachine*>;
    kept->push_back(machine);
    return *machine;
  }
};

TEST_F(StartedEngineTest, ATriggerPressPlaysTheMacroUntilEndStopsIt) {
  engine::setup_app(machine.app());
  const auto state = engine::ENGINE.get();
  ASSERT_TRUE(state);
  // The lock was taken by the process entry before any of this; the engine leaves it alone.
  EXPECT_TRUE(machine.single_instance.last_name().empty());
  EXPECT_EQ(machine.sim_clock.resolution_requests(), 1u);
  EXPECT_EQ(machine.shell.listener_count("main"), 1u);
  EXPECT_TRUE(state->running_macros.map.empty());
  EXPECT_FALSE(state->main_focused.load());
  ASSERT_TRUE(machine.desktop.wait_hooks_installed());

  model::MacroDef macro{"m", "n", model::Trigger{"key", 0x70}, "toggle", {{"keyDown", 0x41, {}, {}}, {"keyUp", 0x41, {}, {}}}};
  engine::set_macro_list(*state, {macro});

  // The listener attached to "main" keeps the focus flag current.
  machine.shell.set_focus("main", true);
  EXPECT_TRUE(state->main_focused.load());
  machine.shell.set_focus("main", false);
  EXPECT_FALSE(state->main_focused.load());

  machine.desktop.key(kWmKeyDown, 0x70);
  ASSERT_TRUE(machine.shell.wait_count("macro-state", macro_state("m", true), 1));
  ASSERT_TRUE(machine.desktop.wait_sent(4));
  machine.desktop.key(kWmKeyDown, engine::kVkEnd);
  ASSERT_TRUE(machine.shell.wait_count("macro-state", macro_state("m", false), 1));
  {
    std::lock_guard lock(state->running_macros.lock);
    EXPECT_TRUE(state->running_macros.map.empty());
  }
  EXPECT_EQ(machine.shell.payloads("macro-state").size(), 2u);

  // The macro's own keys went through the hooks as the program's own, and the user's keys went on.
  ASSERT_TRUE(machine.desktop.wait_idle());
  std::size_t own = 0, user = 0;
  for (const auto& input : machine.desktop.received()) {
    (input.key.dwExtraInfo == engine::kOwnInputTag ? own : user)++;
  }
  EXPECT_EQ(own, machine.desktop.sent().size());
  EXPECT_EQ(user, 2u);
}

TEST_F(StartedEngineTest, AMissingMainWindowIsAFatalStartUpErrorAfterTheThreadsStarted) {
  machine.shell.close_by_system("main");
  EXPECT_THROW(engine::setup_app(machine.app()), std::runtime_error);
  EXPECT_TRUE(engine::ENGINE.get());
  EXPECT_TRUE(machine.desktop.wait_hooks_installed());
  EXPECT_EQ(machine.shell.listener_count("main"), 0u);
}

}  // namespace
}  // namespace qm::test
