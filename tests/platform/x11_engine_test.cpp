// The engine on a real X server: physical input played through the Xvfb devices, the engine's
// hooks fed by the X11 port, its macros played into an application window that records them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "engine/engine_operations.hpp"
#include "engine/engine_state.hpp"
#include "engine/setup.hpp"
#include "platform/linux/x11/x11_input_port.hpp"
#include "platform/sim/sim_single_instance.hpp"
#include "shell/headless/headless_shell.hpp"
#include "x11_test_support.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using platform::InputPort;

class RealClock final : public platform::ClockPort {
 public:
  std::chrono::nanoseconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
  void sleep_for(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
  void spin_hint() override {}
  void request_1ms_timer_resolution() override {}
};

// The engine starts once per process and its threads never end, so the desktop it runs on is made
// once and outlives every test.
struct Desktop {
  explicit Desktop(const char* display)
      : port(platform::x11::make_x11_input(display)), recorder(display), physical(display) {
    if (!port) throw std::runtime_error("no input port");
    machine.input = port.get();
    machine.clock = &clock;
    machine.single_instance = &single_instance;
    shell::WindowOptions main;
    main.label = "main";
    shell.build_window(main);
    engine::setup_app(shell::AppHandle(&shell, machine));
    if (!eventually([&] { return port->hooks_listening(); })) throw std::runtime_error("the port's hooks did not start listening");
  }
  std::unique_ptr<platform::x11::X11Input> port;
  Recorder recorder;
  Physical physical;
  RealClock clock;
  platform::sim::SimSingleInstance single_instance;
  shell::headless::HeadlessShell shell;
  platform::Platform machine;
};

Desktop* desktop_for(const char* display) {
  static Desktop* desktop = new Desktop(display);  // never destroyed: the engine's threads use it to the end
  return desktop;
}

constexpr unsigned kA = 38, kB = 56, kK = 45, kEsc = 9, kEnd = 115, kF6 = 72, kF7 = 73, kLeftShift = 50;

model::MacroDef macro(std::string id, model::Trigger trigger, std::string mode, std::vector<model::Action> actions) {
  return {std::move(id), "test", std::move(trigger), std::move(mode), std::move(actions)};
}
model::Action key_down(std::uint32_t vk) { return {"keyDown", vk, {}, {}}; }
model::Action key_up(std::uint32_t vk) { return {"keyUp", vk, {}, {}}; }
model::Action mouse_down(std::uint32_t button) { return {"mouseDown", {}, button, {}}; }
model::Action mouse_up(std::uint32_t button) { return {"mouseUp", {}, button, {}}; }
model::Action delay(std::uint32_t ms) { return {"delay", {}, {}, ms}; }

std::string macro_state(const std::string& id, bool running) {
  return R"({"id":")" + id + R"(","running":)" + (running ? "true" : "false") + "}";
}

// Presses minus releases per key or button: what the application still holds down.
std::map<std::string, int> held(const std::vector<Recorder::Event>& events) {
  std::map<std::string, int> count;
  for (const auto& e : events) {
    const bool key = e.type == KeyPress || e.type == KeyRelease;
    const bool press = e.type == KeyPress || e.type == ButtonPress;
    count[(key ? "K" : "B") + std::to_string(e.code)] += press ? 1 : -1;
  }
  std::erase_if(count, [](const auto& entry) { return entry.second == 0; });
  return count;
}

std::size_t count_of(const std::vector<Recorder::Event>& events, int type, unsigned code) {
  return std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.type == type && e.code == code; });
}

class X11Engine : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = test_display();
    if (!display) GTEST_SKIP() << "no test display (QM_X11_TEST_DISPLAY); scripts/test-x11.sh provides one";
    desktop = desktop_for(display);
    state = engine::ENGINE.get();
    ASSERT_TRUE(state);
    desktop->recorder.focus();
    desktop->recorder.clear();
  }
  void TearDown() override {
    if (!state) return;
    engine::stop_all_running(*state);
    engine::set_macro_list(*state, {});
    state->snap_tap = false;
    desktop->port->expect_swallowing(InputPort::Swallowing::SnapMouse, false);
    // What the stops let go of reaches the window before the next test clears it.
    desktop->recorder.after_quiet_period();
  }

  // What "begin_capture" does; the port then holds the keyboard and the pointer.
  void begin_capture() {
    desktop->port->expect_swallowing(InputPort::Swallowing::BindCapture, true);
    state->capturing = true;
    ASSERT_TRUE(desktop->recorder.wait_for_grabs(true, true)) << "the port did not take the keyboard and the pointer";
  }
  void expect_devices_free() {
    ASSERT_TRUE(desktop->recorder.wait_for_grabs(false, false)) << "the port kept the keyboard or the pointer";
  }
  // Waits until the window has received `count` presses of each of `codes` (keys or buttons).
  bool wait_presses(int type, std::initializer_list<unsigned> codes, std::size_t count) {
    return eventually([&] {
      const auto events = desktop->recorder.events();
      return std::all_of(codes.begin(), codes.end(), [&](unsigned code) { return count_of(events, type, code) >= count; });
    });
  }
  bool wait_emitted(const std::string& event, const std::string& payload, std::size_t n = 1) {
    return desktop->shell.wait_count(event, payload, n);
  }

  Desktop* desktop = nullptr;
  std::shared_ptr<engine::EngineState> state;
};

TEST_F(X11Engine, HoldPlaysWhileTheTriggerIsHeldAndLeavesNothingDown) {
  engine::set_macro_list(*state, {macro("hold", {"key", 0x75}, "hold", {key_down(0x41), delay(15), key_up(0x41), delay(15)})});
  desktop->physical.key(kF6, true);
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("hold", true)));
  ASSERT_TRUE(wait_presses(KeyPress, {kA}, 4)) << "the macro did not play 4 times while the trigger was held: "
                                                << describe(desktop->recorder.events());
  desktop->physical.key(kF6, false);
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("hold", false)));
  auto events = desktop->recorder.after_quiet_period();
  EXPECT_GE(count_of(events, KeyPress, kA), 4u) << describe(events);
  EXPECT_EQ(count_of(events, KeyPress, kF6), 1u);  // the trigger reaches the application too
  EXPECT_TRUE(held(events).empty()) << describe(events);
  // Stopped means stopped.
  auto after = desktop->recorder.after_quiet_period();
  EXPECT_EQ(after.size(), events.size());
}

TEST_F(X11Engine, ToggleStartsOnOnePressAndStopsOnTheNext) {
  engine::set_macro_list(*state, {macro("toggle", {"key", 0x76}, "toggle", {key_down(0x42), delay(10), key_up(0x42), delay(10)})});
  desktop->physical.tap(kF7);
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("toggle", true)));
  ASSERT_TRUE(wait_presses(KeyPress, {kB}, 3)) << "the macro did not play 3 times after the trigger's tap: "
                                                << describe(desktop->recorder.events());
  EXPECT_EQ(desktop->shell.count("macro-state", macro_state("toggle", false)), 0u);  // the release does not stop it
  desktop->physical.tap(kF7);
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("toggle", false)));
  auto events = desktop->recorder.after_quiet_period();
  EXPECT_GE(count_of(events, KeyPress, kB), 3u) << describe(events);
  EXPECT_TRUE(held(events).empty()) << describe(events);
}

// End stops every macro, wherever the focus is; the players let go of what they hold.
TEST_F(X11Engine, EndStopsAllAndReleasesHeldKeysAndButtons) {
  engine::set_macro_list(*state, {
      macro("keys", {"key", 0x75}, "toggle", {key_down(0xA0), key_down(0x41), delay(5000)}),
      macro("buttons", {"mouse", 3}, "toggle", {mouse_down(4), mouse_down(5), delay(5000)}),
  });
  desktop->physical.tap(kF6);
  desktop->physical.button(2, true);
  desktop->physical.button(2, false);
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("keys", true)));
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("buttons", true)));
  EXPECT_TRUE(wait_presses(KeyPress, {kLeftShift, kA}, 1) && wait_presses(ButtonPress, {8, 9}, 1))
      << "the macros' presses did not reach the window";
  auto before = desktop->recorder.after_quiet_period();
  EXPECT_EQ(count_of(before, KeyPress, kLeftShift), 1u) << describe(before);
  EXPECT_EQ(count_of(before, ButtonPress, 8), 1u) << describe(before);
  EXPECT_EQ(count_of(before, ButtonPress, 9), 1u) << describe(before);

  desktop->physical.tap(kEnd);
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("keys", false)));
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("buttons", false)));
  auto events = desktop->recorder.after_quiet_period();
  EXPECT_TRUE(held(events).empty()) << describe(events);
  EXPECT_EQ(count_of(events, KeyPress, kEnd), 1u);
}

TEST_F(X11Engine, CaptureTakesTheFirstKeyAndEscCancels) {
  const auto start = desktop->shell.emitted().size();
  begin_capture();
  desktop->physical.key(kK, true);
  ASSERT_TRUE(wait_emitted("bind-captured", R"({"cancelled":false,"kind":"key","code":75})"));
  expect_devices_free();
  desktop->physical.key(kK, false);

  begin_capture();
  desktop->physical.key(kEsc, true);
  ASSERT_TRUE(wait_emitted("bind-captured", R"({"cancelled":true,"kind":"","code":0})"));
  expect_devices_free();
  desktop->physical.key(kEsc, false);

  begin_capture();
  desktop->physical.button(2, true);  // middle
  ASSERT_TRUE(wait_emitted("bind-captured", R"({"cancelled":false,"kind":"mouse","code":3})"));
  expect_devices_free();
  desktop->physical.button(2, false);

  // Captured presses reach no application; their releases come after the capture and pass.
  auto events = desktop->recorder.received(3);
  EXPECT_EQ(brief(events), "K-45 K-9 B-2");
  EXPECT_EQ(desktop->shell.emitted().size(), start + 3);
  EXPECT_FALSE(state->capturing.load());
  // And the devices are free again.
  desktop->physical.tap(kA);
  EXPECT_EQ(brief(desktop->recorder.received(5)), "K-45 K-9 B-2 K+38 K-38");
}

// A mouse trigger, and a macro that plays the side buttons.
TEST_F(X11Engine, MouseTriggerPlaysSideButtons) {
  engine::set_macro_list(*state, {macro("side", {"mouse", 3}, "hold", {mouse_down(4), mouse_up(4), mouse_down(5), mouse_up(5), delay(20)})});
  desktop->physical.button(2, true);
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("side", true)));
  ASSERT_TRUE(wait_presses(ButtonPress, {8, 9}, 2)) << "the macro did not play twice while the trigger was held: "
                                                    << describe(desktop->recorder.events());
  desktop->physical.button(2, false);
  ASSERT_TRUE(wait_emitted("macro-state", macro_state("side", false)));
  auto events = desktop->recorder.after_quiet_period();
  EXPECT_GE(count_of(events, ButtonPress, 8), 2u) << describe(events);
  EXPECT_GE(count_of(events, ButtonPress, 9), 2u) << describe(events);
  EXPECT_TRUE(held(events).empty()) << describe(events);
}

TEST_F(X11Engine, SnapMouse) {
  state->snap_tap = true;
  desktop->port->expect_swallowing(InputPort::Swallowing::SnapMouse, true);
  const auto left_before = state->left_clicks->load();
  desktop->physical.button(3, true);
  ASSERT_TRUE(eventually([&] { return state->right_held.load(); })) << "the right press did not reach the engine";
  // The port takes the mouse right after the hook has seen the press.
  ASSERT_TRUE(eventually([&] { return desktop->physical.mouse_held(); })) << "the port did not hold the mouse";
  desktop->physical.button(1, true);
  EXPECT_EQ(desktop->recorder.wait_for(4).size(), 4u) << "the snap click did not reach the window";
  desktop->physical.button(1, false);
  desktop->physical.button(3, false);
  ASSERT_TRUE(eventually([&] { return !state->right_held.load(); })) << "the right release did not reach the engine";
  auto events = desktop->recorder.received(4);
  EXPECT_EQ(brief(events), "B+3 B-3 B+1 B-1");
  // The physical press and the synthetic one.
  EXPECT_EQ(state->left_clicks->load() - left_before, 2u);
}

}  // namespace
}  // namespace qm::test
