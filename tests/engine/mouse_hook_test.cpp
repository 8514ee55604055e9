#include "engine/mouse_hook.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "engine/keyboard_hook.hpp"
#include "engine/snap_click.hpp"
#include "support/engine_fixture.hpp"

namespace qm::test {
namespace {

using engine::classify_mouse_message;
using engine::InputEvent;
using engine::MouseButtonEvent;
using engine::mouse_hook_proc;
using namespace platform;

class MouseHookTest : public EngineTest {
 protected:
  HookVerdict mouse(std::uint64_t message, std::uint32_t mouse_data = 0, std::uint32_t flags = 0, std::uint64_t extra = 0) {
    MouseHookRecord record;
    record.mouseData = mouse_data;
    record.flags = flags;
    record.dwExtraInfo = extra;
    return mouse_hook_proc(0, message, record);
  }
  std::uint32_t lefts() const { return state->left_clicks->load(); }
  std::uint32_t rights() const { return state->right_clicks->load(); }
};

TEST(MouseMessages, ButtonsFromMessagesAndTheXButtonHighWord) {
  struct Case {
    std::uint32_t message, mouse_data;
    MouseButtonEvent expected;
  };
  const Case cases[] = {
      {kWmLButtonDown, 0, {1, true}},          {kWmLButtonUp, 0, {1, false}},
      {kWmRButtonDown, 0, {2, true}},          {kWmRButtonUp, 0, {2, false}},
      {kWmMButtonDown, 0, {3, true}},          {kWmMButtonUp, 0, {3, false}},
      {kWmXButtonDown, 0x0001'0000, {4, true}}, {kWmXButtonUp, 0x0001'0000, {4, false}},
      {kWmXButtonDown, 0x0002'0000, {5, true}}, {kWmXButtonUp, 0x0002'0000, {5, false}},
      {kWmXButtonDown, 0x0000'0001, {5, true}},  // only the high word names the button
      {kWmXButtonDown, 0x0007'0000, {5, true}},  {kWmXButtonUp, 0xFFFF'0000, {5, false}},
      {kWmMouseMove, 0, {}}, {kWmLButtonDblClk, 0, {}}, {kWmRButtonDblClk, 0, {}}, {kWmMButtonDblClk, 0, {}},
      {kWmXButtonDblClk, 0x0001'0000, {}}, {kWmMouseWheel, 0x0078'0000, {}}, {kWmMouseHWheel, 0, {}}, {0x0300, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_mouse_message(c.message, c.mouse_data), c.expected) << std::hex << c.message << " " << c.mouse_data;
  }
}

TEST_F(MouseHookTest, ButtonsGoToTheDispatcherAndPassOn) {
  const std::pair<std::uint32_t, std::uint32_t> messages[] = {
      {kWmMButtonDown, 0}, {kWmMButtonUp, 0}, {kWmXButtonDown, 0x10000}, {kWmXButtonUp, 0x20000}, {kWmMouseMove, 0}, {kWmMouseWheel, 0}};
  for (const auto& [message, data] : messages) EXPECT_EQ(mouse(message, data), HookVerdict::PassOn);
  EXPECT_EQ(drain(), (std::vector<InputEvent>{
                         {InputEvent::MouseDown, 3}, {InputEvent::MouseUp, 3}, {InputEvent::MouseDown, 4}, {InputEvent::MouseUp, 5}}));
  EXPECT_EQ(lefts() + rights(), 0u);
}

TEST_F(MouseHookTest, InjectedClicksAreCountedButOtherwiseLeftAlone) {
  state->capturing = true;
  for (const auto& [flags, extra] : {std::pair<std::uint32_t, std::uint64_t>{kLlmhfInjected, 0}, {0, engine::kOwnInputTag}}) {
    EXPECT_EQ(mouse(kWmLButtonDown, 0, flags, extra), HookVerdict::PassOn);
    EXPECT_EQ(mouse(kWmRButtonDown, 0, flags, extra), HookVerdict::PassOn);
    EXPECT_EQ(mouse(kWmRButtonUp, 0, flags, extra), HookVerdict::PassOn);
  }
  EXPECT_EQ(lefts(), 2u);
  EXPECT_EQ(rights(), 2u);
  EXPECT_TRUE(state->capturing.load());
  EXPECT_FALSE(state->right_held.load());
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(machine.shell.emitted().empty());
}

TEST_F(MouseHookTest, CaptureTakesTheFirstPressOfAnyButton) {
  const std::pair<std::uint32_t, std::uint32_t> presses[] = {
      {kWmLButtonDown, 0}, {kWmRButtonDown, 0}, {kWmMButtonDown, 0}, {kWmXButtonDown, 0x10000}, {kWmXButtonDown, 0x20000}};
  std::uint32_t button = 0;
  for (const auto& [message, data] : presses) {
    ++button;
    state->capturing = true;
    EXPECT_EQ(mouse(kWmMouseMove), HookVerdict::PassOn);  // moves go on while capturing
    EXPECT_EQ(mouse(message, data), HookVerdict::Swallow);
    EXPECT_FALSE(state->capturing.load());
    EXPECT_EQ(machine.shell.payloads("bind-captured").back(),
              R"({"cancelled":false,"kind":"mouse","code":)" + std::to_string(button) + "}");
  }
  EXPECT_EQ(lefts(), 1u);  // captured presses still count
  EXPECT_FALSE(state->right_held.load());
  EXPECT_TRUE(drain().empty());
  // The captured button's release comes outside the capture.
  EXPECT_EQ(mouse(kWmLButtonUp), HookVerdict::PassOn);
  EXPECT_EQ(drain(), (std::vector<InputEvent>{{InputEvent::MouseUp, 1}}));
}

TEST_F(MouseHookTest, SnapSwallowsTheLeftPressOnlyWhileRightIsHeldAndSnapIsOn) {
  state->start_thread = start_nothing;
  // Snap off: the right button is still tracked, the left press goes on.
  EXPECT_EQ(mouse(kWmRButtonDown), HookVerdict::PassOn);
  EXPECT_TRUE(state->right_held.load());
  EXPECT_EQ(mouse(kWmLButtonDown), HookVerdict::PassOn);
  state->snap_tap = true;
  EXPECT_EQ(mouse(kWmLButtonDown), HookVerdict::Swallow);
  EXPECT_EQ(mouse(kWmLButtonUp), HookVerdict::PassOn);
  EXPECT_EQ(mouse(kWmLButtonDown), HookVerdict::Swallow);
  EXPECT_EQ(mouse(kWmRButtonUp), HookVerdict::PassOn);
  EXPECT_FALSE(state->right_held.load());
  EXPECT_EQ(mouse(kWmLButtonDown), HookVerdict::PassOn);
  EXPECT_EQ(drain(), (std::vector<InputEvent>{{InputEvent::MouseDown, 2},
                                              {InputEvent::MouseDown, 1},
                                              {InputEvent::MouseUp, 1},
                                              {InputEvent::MouseUp, 2},
                                              {InputEvent::MouseDown, 1}}));
  EXPECT_EQ(lefts(), 4u);
}

TEST_F(MouseHookTest, ARightReleaseSwallowedByACaptureLeavesRightHeld) {
  state->start_thread = start_nothing;
  state->snap_tap = true;
  mouse(kWmRButtonDown);
  state->capturing = true;
  EXPECT_EQ(mouse(kWmRButtonUp), HookVerdict::Swallow);
  state->capturing = false;
  EXPECT_TRUE(state->right_held.load());
  EXPECT_EQ(mouse(kWmLButtonDown), HookVerdict::Swallow);  // replaced although the button is up
}

TEST_F(MouseHookTest, WithoutAThreadForTheSnapClickTheLeftPressGoesThrough) {
  state->start_thread = refuse_thread;
  state->snap_tap = true;
  mouse(kWmRButtonDown);
  drain();
  EXPECT_EQ(mouse(kWmLButtonDown), HookVerdict::PassOn);
  EXPECT_EQ(drain(), (std::vector<InputEvent>{{InputEvent::MouseDown, 1}}));
}

TEST_F(MouseHookTest, NegativeCodeOrEmptyHolderCountsNothing) {
  MouseHookRecord record;
  EXPECT_EQ(mouse_hook_proc(-1, kWmLButtonDown, record), HookVerdict::PassOn);
  (void)engine::ENGINE.take();
  state->capturing = true;
  EXPECT_EQ(mouse(kWmLButtonDown), HookVerdict::PassOn);
  EXPECT_EQ(lefts(), 0u);
  EXPECT_TRUE(state->capturing.load());
}

// The hooks on a running hook thread of the simulated desktop, with the snap click on its own thread.
class SnapOnDesktopTest : public EngineTest {
 protected:
  SnapOnDesktopTest() {
    hooks = std::thread([this] { machine.desktop.run_hooks(&engine::keyboard_hook_proc, &mouse_hook_proc); });
    machine.desktop.wait_hooks_installed();
  }
  ~SnapOnDesktopTest() override {
    machine.desktop.stop_hooks();
    hooks.join();
  }
  std::thread hooks;
};

TEST_F(SnapOnDesktopTest, ApplicationsSeeRightUpLeftDownAndLeftUp25msLater) {
  state->snap_tap = true;
  // Time the click on the driven clock: each synthetic record is stamped as it is sent.
  std::vector<std::chrono::nanoseconds> stamps;
  std::mutex stamps_lock;
  machine.desktop.set_send_observer([&](const platform::sim::SentInput&) {
    std::lock_guard lock(stamps_lock);
    stamps.push_back(machine.sim_clock.now());
  });
  auto& desktop = machine.desktop;
  desktop.mouse(kWmRButtonDown);
  desktop.mouse(kWmLButtonDown);
  ASSERT_TRUE(desktop.wait_sent(3));
  desktop.mouse(kWmLButtonUp);
  desktop.mouse(kWmLButtonDown);  // a second click while right is still held is replaced as well
  ASSERT_TRUE(desktop.wait_sent(6));
  desktop.mouse(kWmLButtonUp);
  desktop.mouse(kWmRButtonUp);
  ASSERT_TRUE(desktop.wait_received(10));
  ASSERT_TRUE(desktop.wait_idle());

  struct Seen {
    std::uint32_t message;
    bool injected;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const auto& input : desktop.received()) {
    seen.push_back({input.message, input.mouse.dwExtraInfo == engine::kOwnInputTag && (input.mouse.flags & kLlmhfInjected)});
  }
  const std::vector<Seen> expected = {
      {kWmRButtonDown, false}, {kWmRButtonUp, true}, {kWmLButtonDown, true}, {kWmLButtonUp, true}, {kWmLButtonUp, false},
      {kWmRButtonUp, true},    {kWmLButtonDown, true}, {kWmLButtonUp, true}, {kWmLButtonUp, false}, {kWmRButtonUp, false},
  };
  EXPECT_EQ(seen, expected);
  {
    std::lock_guard lock(stamps_lock);
    ASSERT_EQ(stamps.size(), 6u);
    EXPECT_EQ(stamps[1], stamps[0]);
    EXPECT_GE(stamps[2] - stamps[1], std::chrono::milliseconds(25));
    EXPECT_LT(stamps[2] - stamps[1], std::chrono::milliseconds(25) + std::chrono::microseconds(5));
  }
  for (const auto& sent : desktop.sent()) {
    EXPECT_FALSE(sent.keyboard);
    EXPECT_EQ(sent.mouse.dx, 0);
    EXPECT_EQ(sent.mouse.dy, 0);
    EXPECT_EQ(sent.mouse.mouseData, 0u);
  }
  // Physical and synthetic left presses both count; the synthetic right release leaves nothing held.
  EXPECT_EQ(state->left_clicks->load(), 4u);
  EXPECT_EQ(state->right_clicks->load(), 1u);
  EXPECT_FALSE(state->right_held.load());
  EXPECT_EQ(drain(), (std::vector<InputEvent>{
                         {InputEvent::MouseDown, 2}, {InputEvent::MouseUp, 1}, {InputEvent::MouseUp, 1}, {InputEvent::MouseUp, 2}}));
}

}  // namespace
}  // namespace qm::test
