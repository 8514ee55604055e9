#include "engine/keyboard_hook.hpp"

#include <gtest/gtest.h>

#include "engine/engine_operations.hpp"
#include "support/engine_fixture.hpp"

namespace qm::test {
namespace {

using engine::InputEvent;
using engine::keyboard_hook_proc;
using platform::HookVerdict;
using platform::kWmKeyDown;
using platform::kWmKeyUp;
using platform::kWmSysKeyDown;
using platform::kWmSysKeyUp;

constexpr std::uint32_t kA = 0x41;

class KeyboardHookTest : public EngineTest {
 protected:
  HookVerdict key(std::uint64_t message, std::uint32_t vk, std::uint64_t extra = 0, std::int32_t code = 0) {
    platform::KeyboardHookRecord record;
    record.vkCode = vk;
    record.dwExtraInfo = extra;
    return keyboard_hook_proc(code, message, record);
  }
  engine::RunFlag add_running(const std::string& id) {
    const auto run = engine::make_player_run(id);
    state->running_macros.map.emplace(run->id, engine::run_flag_of(run));
    return engine::run_flag_of(run);
  }
  std::vector<std::string> bind_payloads() { return machine.shell.payloads("bind-captured"); }
};

TEST_F(KeyboardHookTest, AutoRepeatIsDroppedAndEveryKeyEventPassesOn) {
  struct Step {
    std::uint64_t message;
    std::uint32_t vk;
    std::optional<InputEvent> sent;
  };
  const std::vector<Step> steps = {
      {kWmKeyDown, kA, InputEvent{InputEvent::KeyDown, kA}},
      {kWmKeyDown, kA, std::nullopt},     // repeat
      {kWmSysKeyDown, kA, std::nullopt},  // repeat as a system key
      {kWmKeyUp, kA, InputEvent{InputEvent::KeyUp, kA}},
      {kWmKeyUp, kA, InputEvent{InputEvent::KeyUp, kA}},  // a release whose press was never seen
      {kWmSysKeyDown, 0x12, InputEvent{InputEvent::KeyDown, 0x12}},
      {kWmSysKeyUp, 0x12, InputEvent{InputEvent::KeyUp, 0x12}},
      {kWmKeyDown, 0xFF, InputEvent{InputEvent::KeyDown, 0xFF}},  // the table's last entry
      {kWmKeyDown, 0x100, std::nullopt},                          // beyond the table
      {kWmKeyUp, 0x100, std::nullopt},
      {kWmKeyDown, 0xFFFFFFFF, std::nullopt},
      {0x0102, kA, std::nullopt},  // neither a press nor a release
      {kWmKeyDown, kA, InputEvent{InputEvent::KeyDown, kA}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(key(steps[i].message, steps[i].vk), HookVerdict::PassOn);
    const auto events = drain();
    if (steps[i].sent) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0], *steps[i].sent);
    } else {
      EXPECT_TRUE(events.empty());
    }
  }
  EXPECT_TRUE(state->key_down[kA].load());
  EXPECT_TRUE(machine.shell.emitted().empty());
}

TEST_F(KeyboardHookTest, OwnInputPassesWithoutAnyEffectEvenEndAndWhileCapturing) {
  auto flag = add_running("m");
  state->capturing = true;
  for (const std::uint32_t vk : {kA, engine::kVkEnd, engine::kVkEscape}) {
    for (const std::uint64_t message : {kWmKeyDown, kWmKeyUp}) {
      EXPECT_EQ(key(message, vk, engine::kOwnInputTag), HookVerdict::PassOn);
    }
  }
  EXPECT_TRUE(flag->load());
  EXPECT_EQ(state->running_macros.map.size(), 1u);
  EXPECT_TRUE(state->capturing.load());
  EXPECT_FALSE(state->key_down[kA].load());
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(machine.shell.emitted().empty());

  // Keys injected by other programs carry another value and count as physical.
  state->capturing = false;
  EXPECT_EQ(key(kWmKeyDown, kA, engine::kOwnInputTag + 1), HookVerdict::PassOn);
  EXPECT_EQ(drain(), (std::vector<InputEvent>{{InputEvent::KeyDown, kA}}));
}

TEST_F(KeyboardHookTest, NegativeCodeOrEmptyHolderPassesOnUntouched) {
  EXPECT_EQ(key(kWmKeyDown, kA, 0, -1), HookVerdict::PassOn);
  EXPECT_FALSE(state->key_down[kA].load());
  (void)engine::ENGINE.take();
  state->capturing = true;
  EXPECT_EQ(key(kWmKeyDown, kA), HookVerdict::PassOn);
  EXPECT_EQ(key(kWmKeyDown, engine::kVkEnd), HookVerdict::PassOn);
  EXPECT_TRUE(state->capturing.load());
  EXPECT_TRUE(drain().empty());
}

TEST_F(KeyboardHookTest, EndStopsEverythingOnEveryPressInEveryStateAndIsNeverCapturedOrSent) {
  for (const bool capturing : {false, true}) {
    SCOPED_TRACE(capturing);
    state->capturing = capturing;
    auto first = add_running("a");
    auto second = add_running("b");
    EXPECT_EQ(key(kWmKeyUp, engine::kVkEnd), HookVerdict::PassOn);  // a release stops nothing
    EXPECT_TRUE(first->load());
    EXPECT_EQ(key(kWmKeyDown, engine::kVkEnd), HookVerdict::PassOn);
    EXPECT_FALSE(first->load());
    EXPECT_FALSE(second->load());
    EXPECT_TRUE(state->running_macros.map.empty());
    auto third = add_running("c");
    EXPECT_EQ(key(kWmSysKeyDown, engine::kVkEnd), HookVerdict::PassOn);  // the repeat stops again
    EXPECT_FALSE(third->load());
    EXPECT_EQ(state->capturing.load(), capturing);
  }
  EXPECT_FALSE(state->key_down[engine::kVkEnd].load());
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(bind_payloads().empty());
}

TEST_F(KeyboardHookTest, CaptureTakesTheNextPressAndSwallowsUntilThen) {
  state->capturing = true;
  EXPECT_EQ(key(kWmKeyUp, kA), HookVerdict::Swallow);
  EXPECT_EQ(key(0x0102, kA), HookVerdict::Swallow);
  EXPECT_TRUE(bind_payloads().empty());
  EXPECT_EQ(key(kWmSysKeyDown, 0x70), HookVerdict::Swallow);
  EXPECT_FALSE(state->capturing.load());
  EXPECT_EQ(bind_payloads(), (std::vector<std::string>{R"({"cancelled":false,"kind":"key","code":112})"}));
  EXPECT_FALSE(state->key_down[0x70].load());
  EXPECT_TRUE(drain().empty());
  // Its release comes outside the capture.
  EXPECT_EQ(key(kWmSysKeyUp, 0x70), HookVerdict::PassOn);
  EXPECT_EQ(drain(), (std::vector<InputEvent>{{InputEvent::KeyUp, 0x70}}));

  // Codes beyond the table are captured like any other.
  state->capturing = true;
  EXPECT_EQ(key(kWmKeyDown, 0x1234), HookVerdict::Swallow);
  EXPECT_EQ(bind_payloads().back(), R"({"cancelled":false,"kind":"key","code":4660})");
}

TEST_F(KeyboardHookTest, EscapeCancelsTheCaptureAndItsReleaseGoesOn) {
  state->capturing = true;
  EXPECT_EQ(key(kWmKeyDown, engine::kVkEscape), HookVerdict::Swallow);
  EXPECT_FALSE(state->capturing.load());
  EXPECT_EQ(bind_payloads(), (std::vector<std::string>{R"({"cancelled":true,"kind":"","code":0})"}));
  EXPECT_EQ(key(kWmKeyUp, engine::kVkEscape), HookVerdict::PassOn);
  EXPECT_EQ(drain(), (std::vector<InputEvent>{{InputEvent::KeyUp, engine::kVkEscape}}));
}

TEST_F(KeyboardHookTest, AKeyHeldAcrossACaptureKeepsItsTableEntry) {
  EXPECT_EQ(key(kWmKeyDown, kA), HookVerdict::PassOn);
  state->capturing = true;
  EXPECT_EQ(key(kWmKeyUp, kA), HookVerdict::Swallow);  // its release is swallowed, the entry stays set
  state->capturing = false;
  drain();
  EXPECT_EQ(key(kWmKeyDown, kA), HookVerdict::PassOn);  // so this press passes for a repeat
  EXPECT_TRUE(drain().empty());
}

TEST_F(KeyboardHookTest, EmitFailuresDoNotChangeTheOutcome) {
  machine.shell.fail_emits(true);
  state->capturing = true;
  EXPECT_EQ(key(kWmKeyDown, kA), HookVerdict::Swallow);
  EXPECT_FALSE(state->capturing.load());
}

}  // namespace
}  // namespace qm::test
