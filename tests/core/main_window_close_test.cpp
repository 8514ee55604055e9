// Closing the window "main" ends the program; nothing else does.
#include "app_fixture.hpp"

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using shell::headless::ProcessExit;
using shell::WindowEventKind;

class MainWindowClose : public AppTest {
 protected:
  void SetUp() override {
    shell::WindowOptions main;
    main.label = "main";
    shell.start({main});
  }
};

TEST_F(MainWindowClose, StopsEveryMacroPausesAndExitsWithZero) {
  start_engine();
  auto flag = mark_running("m");
  bool stopped_before_pause = false;
  bool hooks_find_no_engine = false;  // so a trigger pressed in the pause starts nothing
  clock.on_sleep = [&] {
    stopped_before_pause = !flag->load() && running_count() == 0;
    hooks_find_no_engine = engine::ENGINE.get() == nullptr;
  };
  try {
    shell.close_by_system("main");
    FAIL() << "the process went on";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_TRUE(stopped_before_pause);
  EXPECT_TRUE(hooks_find_no_engine);
  EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::nanoseconds>{300ms});
}

TEST_F(MainWindowClose, PausesEvenWithNothingRunning) {
  start_engine();
  EXPECT_THROW(shell.close_by_system("main"), ProcessExit);
  EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::nanoseconds>{300ms});
  EXPECT_EQ(shell.exit_code(), 0);
}

TEST_F(MainWindowClose, WithoutAnEngineExitsAtOnce) {
  EXPECT_THROW(shell.close_by_system("main"), ProcessExit);
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_EQ(shell.exit_code(), 0);
}

TEST_F(MainWindowClose, EndsTheProgramWithTheHudOpen) {
  start_engine();
  shell.call("toggle_hud", {{"show", true}});
  ASSERT_TRUE(shell.request_close("main"));
  EXPECT_THROW(shell.pump(), ProcessExit);
  EXPECT_EQ(shell.exit_code(), 0);
}

TEST_F(MainWindowClose, OtherEventsAndOtherWindowsPassUntouched) {
  start_engine();
  auto flag = mark_running("m");
  shell.call("toggle_hud", {{"show", true}});
  for (auto kind : {WindowEventKind::Focused, WindowEventKind::Destroyed, WindowEventKind::Moved,
                    WindowEventKind::Resized, WindowEventKind::ScaleFactorChanged, WindowEventKind::DragDrop,
                    WindowEventKind::ThemeChanged})
    core::on_main_window_event(shell.handle(), "main", shell::WindowEvent{kind, true});
  core::on_main_window_event(shell.handle(), "Main", shell::WindowEvent{WindowEventKind::CloseRequested});
  shell.close_by_system("hud");
  EXPECT_FALSE(shell.window("hud"));
  EXPECT_TRUE(shell.window("main"));
  EXPECT_TRUE(flag->load());
  EXPECT_TRUE(clock.sleeps().empty());
  EXPECT_FALSE(shell.exit_code());
}

}  // namespace
}  // namespace qm::test
