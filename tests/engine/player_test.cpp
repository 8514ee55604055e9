#include "engine/player.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "engine/keyboard_hook.hpp"
#include "engine/mouse_hook.hpp"
#include "engine/synthetic_input.hpp"
#include "support/engine_fixture.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using engine::Press;
using model::Action;
using platform::sim::SentInput;

Action key_down(std::uint32_t vk) { return {"keyDown", vk, {}, {}}; }
Action key_up(std::uint32_t vk) { return {"keyUp", vk, {}, {}}; }
Action mouse_down(std::uint32_t b) { return {"mouseDown", {}, b, {}}; }
Action mouse_up(std::uint32_t b) { return {"mouseUp", {}, b, {}}; }
Action delay(std::optional<std::uint32_t> ms) { return {"delay", {}, {}, ms}; }

constexpr std::uint32_t kA = 0x41, kB = 0x42;

// A player's life for one start, as the pool runs it: plays until stopped, then tells the pages.
void play_macro(shell::AppHandle app, std::string_view id, std::span<const Action> actions, engine::RunFlag flag,
                bool pause_after_pass) {
  engine::play_until_stopped(app, actions, flag, pause_after_pass);
  (void)engine::emit_macro_state(app, {std::string(id), false});
}

// Plays a macro on the test thread over the driven clock; the player is stopped once it has sent
// `stop_after` records, and every record is stamped with the clock's time.
class PlayerTest : public ::testing::Test {
 protected:
  struct Sent {
    std::chrono::nanoseconds at;
    SentInput input;
  };
  std::vector<Sent> play(std::vector<Action> actions, std::size_t stop_after, std::optional<bool> pause = std::nullopt) {
    auto flag = engine::make_run_flag();
    std::vector<Sent> sent;
    machine.desktop.set_send_observer([&](const SentInput& input) {
      sent.push_back({machine.sim_clock.now(), input});
      if (sent.size() == stop_after) flag->store(false);
    });
    const bool pauses = pause.value_or(engine::pauses_after_pass(actions));
    play_macro(machine.app(), "m", std::move(actions), flag, pauses);
    return sent;
  }
  static std::uint32_t vk_flags(const Sent& s) { return s.input.key.dwFlags; }

  SimMachine machine;
};

TEST(PauseRule, OnlyMacrosWithADelayAndTwoActionsRunWithoutAPause) {
  struct Case {
    std::vector<Action> actions;
    bool pauses;
  };
  const Case cases[] = {
      {{}, true},
      {{delay(100)}, true},
      {{key_down(kA), key_up(kA)}, true},
      {{key_down(kA), key_up(kA), delay(50)}, false},
      {{key_down(kA), delay(std::nullopt)}, false},
      {{delay(0), delay(0)}, false},
      {{key_down(kA), {"Delay", {}, {}, 5}}, true},
      {{{"bogus", {}, {}, {}}, delay(5)}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(engine::pauses_after_pass(cases[i].actions), cases[i].pauses) << i;
}

TEST_F(PlayerTest, PassesWithoutADelayRestOneMillisecond) {
  const auto sent = play({key_down(kA), key_up(kA)}, 4);
  ASSERT_EQ(sent.size(), 4u);  // the stop ends the pass; A is not held, so nothing more
  EXPECT_EQ(sent[1].at - sent[0].at, 0ns);
  EXPECT_EQ(sent[2].at - sent[1].at, 1ms);
  EXPECT_EQ(machine.shell.payloads("macro-state"), std::vector<std::string>{macro_state("m", false)});
}

TEST_F(PlayerTest, PassesWithADelayFollowEachOtherWithoutAGap) {
  const auto sent = play({key_down(kA), key_up(kA), delay(50)}, 5);
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ(sent[2].at - sent[0].at, 50ms);
  EXPECT_EQ(sent[4].at - sent[2].at, 50ms);
}

TEST_F(PlayerTest, ADelayWithoutMillisecondsWaitsNothingAndAHeldKeyIsReleasedOnce) {
  const auto sent = play({key_down(kA), delay(std::nullopt)}, 3);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[2].at, sent[0].at);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vk_flags(sent[i]), platform::kKeyeventfScanCode);
  EXPECT_EQ(vk_flags(sent[3]), platform::kKeyeventfScanCode | platform::kKeyeventfKeyUp);
}

TEST_F(PlayerTest, HeldKeysThenHeldButtonsAreReleasedInTheOrderTheyWereTaken) {
  // A is released and pressed again, so it goes to the end of the held keys.
  const auto sent = play({key_down(kA), key_down(kB), mouse_down(2), mouse_down(1), key_up(kA), key_down(kA), mouse_up(7), delay(10)}, 6);
  ASSERT_EQ(sent.size(), 10u);
  auto scan = [&](std::uint32_t vk) { return machine.desktop.map_vk_to_scan(vk); };
  EXPECT_EQ(sent[6].input.key.wScan, scan(kB));
  EXPECT_EQ(sent[7].input.key.wScan, scan(kA));
  EXPECT_EQ(vk_flags(sent[7]), platform::kKeyeventfScanCode | platform::kKeyeventfKeyUp);
  EXPECT_EQ(sent[8].input.mouse.dwFlags, platform::kMouseeventfRightUp);
  EXPECT_EQ(sent[9].input.mouse.dwFlags, platform::kMouseeventfLeftUp);
}

TEST_F(PlayerTest, ActionsWithoutTheirNumberOrOfAnotherTypeAndButtonsOutsideTheTableSendNothing) {
  auto flag = engine::make_run_flag();
  machine.sim_clock.set_after_sleep([&](std::size_t sleeps) {
    if (sleeps == 3) flag->store(false);
  });
  const std::vector<Action> actions = {{"keyDown", {}, 1, 1}, {"keyUp", {}, {}, {}}, {"mouseDown", 1, {}, {}},
                                       {"mouseUp", 1, {}, 1},  {"keydown", kA, {}, {}}, {"KeyDown", kA, {}, {}},
                                       mouse_down(0),          mouse_down(6),          mouse_up(0),
                                       delay(std::nullopt),    delay(10)};
  play_macro(machine.app(), "m", actions, flag, false);
  EXPECT_TRUE(machine.desktop.sent().empty());
  EXPECT_EQ(machine.shell.payloads("macro-state"), std::vector<std::string>{macro_state("m", false)});
}

TEST_F(PlayerTest, AStopDuringALongDelaySkipsTheRestOfThePass) {
  auto flag = engine::make_run_flag();
  machine.sim_clock.set_after_sleep([&](std::size_t sleeps) {
    if (sleeps == 5) flag->store(false);
  });
  play_macro(machine.app(), "m", std::vector<Action>{mouse_down(4), key_down(kA), delay(600'000), key_up(kA), mouse_up(4)}, flag, false);
  EXPECT_EQ(machine.sim_clock.sleeps().size(), 5u);
  const auto sent = machine.desktop.sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[2].key.dwFlags, platform::kKeyeventfScanCode | platform::kKeyeventfKeyUp);
  EXPECT_EQ(sent[3].mouse.dwFlags, platform::kMouseeventfXUp);
  EXPECT_EQ(sent[3].mouse.mouseData, platform::kXButton1);
}

TEST_F(PlayerTest, AReleaseIsSentForAKeyThisPlayerNeverPressed) {
  const auto sent = play({key_up(kB)}, 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(vk_flags(sent[0]), platform::kKeyeventfScanCode | platform::kKeyeventfKeyUp);
}

TEST(SyntheticInput, KeysGoByScanCodeWithTheExtendedFlagForExactlyFourteenKeys) {
  const std::uint32_t extended[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D, 0x2E, 0x6F, 0x90, 0xA3, 0xA5};
  std::size_t count = 0;
  for (std::uint32_t vk = 0; vk < 256; ++vk) count += engine::is_extended_key(vk);
  EXPECT_EQ(count, 14u);
  for (const auto vk : extended) EXPECT_TRUE(engine::is_extended_key(vk)) << vk;
  for (const std::uint32_t vk : {0x5Bu, 0x5Cu, 0x5Du, 0xA2u, 0xA4u, 0x0Du, 0x100u + 0x23u}) EXPECT_FALSE(engine::is_extended_key(vk)) << vk;

  platform::sim::SimDesktop desktop;
  desktop.set_scan_code(0x1234, 0xABCDE);  // only the low 16 bits go out
  struct Case {
    std::uint32_t vk;
    Press press;
    std::uint16_t scan;
    std::uint32_t flags;
  };
  const Case cases[] = {{0xA3, Press::Down, 0x1D, 0x9}, {0xA3, Press::Up, 0x1D, 0xB}, {0xA2, Press::Down, 0x1D, 0x8},
                        {0xA2, Press::Up, 0x1D, 0xA},   {0x5B, Press::Down, 0x5B, 0x8}, {0x1234, Press::Down, 0xBCDE, 0x8},
                        {0xFF, Press::Up, 0, 0xA}};
  for (const auto& c : cases) {
    engine::send_key(desktop, c.vk, c.press);
    const auto record = desktop.sent().back().key;
    EXPECT_EQ(record.wVk, 0);
    EXPECT_EQ(record.wScan, c.scan) << c.vk;
    EXPECT_EQ(record.dwFlags, c.flags) << c.vk;
    EXPECT_EQ(record.time, 0u);
    EXPECT_EQ(record.dwExtraInfo, engine::kOwnInputTag);
  }
}

TEST(SyntheticInput, TheMouseButtonTable) {
  struct Row {
    std::uint32_t button, down, up, data;
  };
  const Row rows[] = {{1, 0x2, 0x4, 0}, {2, 0x8, 0x10, 0}, {3, 0x20, 0x40, 0}, {4, 0x80, 0x100, 1}, {5, 0x80, 0x100, 2}};
  for (const auto& row : rows) {
    for (const Press press : {Press::Down, Press::Up}) {
      const auto record = engine::mouse_button_record(row.button, press);
      ASSERT_TRUE(record);
      EXPECT_EQ(record->dwFlags, press == Press::Down ? row.down : row.up);
      EXPECT_EQ(record->mouseData, row.data);
      EXPECT_EQ(record->dx, 0);
      EXPECT_EQ(record->dy, 0);
      EXPECT_EQ(record->dwExtraInfo, engine::kOwnInputTag);
    }
  }
  for (const std::uint32_t button : {0u, 6u, 0xFFFFFFFFu}) EXPECT_FALSE(engine::mouse_button_record(button, Press::Down));
}

TEST(MacroStatePayload, CompactWithEscapes) {
  using engine::MacroStatePayload;
  EXPECT_EQ(engine::to_compact_json(MacroStatePayload{"a1", true}), R"({"id":"a1","running":true})");
  EXPECT_EQ(engine::to_compact_json(MacroStatePayload{"q\"b\\s/é\x01", false}),
            "{\"id\":\"q\\\"b\\\\s/é\\u0001\",\"running\":false}");
  // Bytes that are not UTF-8 cannot come from the page; should they appear, they are replaced, not fatal.
  EXPECT_EQ(engine::to_compact_json(MacroStatePayload{"a\xFF", true}), "{\"id\":\"a\xEF\xBF\xBD\",\"running\":true}");
}

// A macro that presses End on the desktop with the hooks running stops nothing.
class PlayerOnDesktopTest : public EngineTest {};

TEST_F(PlayerOnDesktopTest, EndSentByAMacroStopsNothing) {
  std::thread hooks([this] { machine.desktop.run_hooks(&engine::keyboard_hook_proc, &engine::mouse_hook_proc); });
  machine.desktop.wait_hooks_installed();
  auto other = engine::make_run_flag();
  state->running_macros.map.emplace("other", other);
  auto flag = engine::make_run_flag();
  machine.desktop.set_send_observer([&](const SentInput&) { flag->store(false); });
  play_macro(machine.app(), "m", std::vector<Action>{key_down(engine::kVkEnd)}, flag, true);
  ASSERT_TRUE(machine.desktop.wait_received(2));
  machine.desktop.stop_hooks();
  hooks.join();
  EXPECT_TRUE(other->load());
  EXPECT_EQ(state->running_macros.map.size(), 1u);
  const auto received = machine.desktop.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].key.vkCode, engine::kVkEnd);
  EXPECT_EQ(received[0].key.dwExtraInfo, engine::kOwnInputTag);
  EXPECT_EQ(received[0].key.flags & platform::kLlkhfExtended, platform::kLlkhfExtended);
  EXPECT_EQ(received[1].message, platform::kWmKeyUp);
  EXPECT_TRUE(drain().empty());
}

}  // namespace
}  // namespace qm::test
