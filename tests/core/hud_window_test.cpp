// "toggle_hud": building, placing and closing the window "hud", and the engine's HUD flag.
#include "app_fixture.hpp"
#include "core/hud_window.hpp"

namespace qm::test {
namespace {

using nlohmann::json;
using shell::MonitorInfo;

TEST(HudPlacement, TwentyLogicalPixelsFromTheRightAndTop) {
  struct Case {
    MonitorInfo monitor;
    std::optional<core::LogicalPosition> position;
  };
  const Case cases[] = {
      {{1920, 1080, 1.0}, core::LogicalPosition{1700, 20}},
      {{3840, 2160, 2.0}, core::LogicalPosition{1700, 20}},
      {{2560, 1440, 1.25}, core::LogicalPosition{1828, 20}},
      {{100, 100, 1.0}, core::LogicalPosition{-120, 20}},
      {{1920, 1080, 0.0}, std::nullopt},
      {{1920, 1080, -1.0}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(core::hud_position(c.monitor), c.position) << c.monitor.width;
}

class Hud : public AppTest {
 protected:
  void SetUp() override {
    shell::WindowOptions main;
    main.label = "main";
    shell.start({main});
    shell.set_monitor(MonitorInfo{3840, 2160, 2.0});
  }
};

TEST_F(Hud, ShowBuildsAClickThroughWindowAtTheTopRight) {
  auto& engine = start_engine();
  EXPECT_EQ(shell.call("toggle_hud", {{"show", true}}), kNullAnswer);
  auto hud = shell.window("hud");
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->options.page, "index.html");
  EXPECT_EQ(hud->options.title, "HUD");
  EXPECT_EQ(hud->options.width, 200);
  EXPECT_EQ(hud->options.height, 100);
  EXPECT_FALSE(hud->options.decorations);
  EXPECT_TRUE(hud->options.transparent);
  EXPECT_FALSE(hud->options.page_paints_background);
  EXPECT_TRUE(hud->options.always_on_top);
  EXPECT_TRUE(hud->options.skip_taskbar);
  EXPECT_FALSE(hud->options.centered);
  EXPECT_TRUE(hud->ignores_cursor);
  EXPECT_EQ(hud->position, (std::pair<double, double>{1700, 20}));
  EXPECT_TRUE(engine.hud_shown.load());
  // Building it activates it, so the main window loses the focus.
  EXPECT_TRUE(hud->focused);
  EXPECT_FALSE(shell.window("main")->focused);
}

TEST_F(Hud, ShowTwiceKeepsTheOneWindowAsItIs) {
  auto& engine = start_engine();
  shell.call("toggle_hud", {{"show", true}});
  shell.set_monitor(MonitorInfo{1000, 1000, 1.0});
  engine.hud_shown.store(false);
  EXPECT_EQ(shell.call("toggle_hud", {{"show", true}}), kNullAnswer);
  EXPECT_EQ(shell.window_labels(), (std::vector<std::string>{"hud", "main"}));
  EXPECT_EQ(shell.window("hud")->position, (std::pair<double, double>{1700, 20}));
  EXPECT_TRUE(engine.hud_shown.load());
}

TEST_F(Hud, HideClosesTheWindowWithoutEndingTheProgram) {
  auto& engine = start_engine();
  auto flag = mark_running("m");
  shell.call("toggle_hud", {{"show", true}});
  EXPECT_EQ(shell.call("toggle_hud", {{"show", false}}), kNullAnswer);
  EXPECT_FALSE(shell.window("hud"));
  EXPECT_FALSE(engine.hud_shown.load());
  EXPECT_FALSE(shell.exit_code());
  EXPECT_TRUE(flag->load());

  engine.hud_shown.store(true);
  EXPECT_EQ(shell.call("toggle_hud", {{"show", false}}), kNullAnswer);  // no window: only the flag
  EXPECT_FALSE(engine.hud_shown.load());
}

TEST_F(Hud, AFailedBuildAnswersItsTextAndKeepsTheFlag) {
  auto& engine = start_engine();
  shell.fail_next_build("no web view");
  EXPECT_EQ(shell.call("toggle_hud", {{"show", true}}), (shell::headless::CallAnswer{false, "no web view"}));
  EXPECT_FALSE(shell.window("hud"));
  EXPECT_FALSE(engine.hud_shown.load());
}

TEST_F(Hud, UnknownMonitorOrLostRequestsStillShow) {
  auto& engine = start_engine();
  shell.set_monitor(std::nullopt);
  EXPECT_EQ(shell.call("toggle_hud", {{"show", true}}), kNullAnswer);
  EXPECT_FALSE(shell.window("hud")->position);
  EXPECT_TRUE(engine.hud_shown.load());

  shell.fail_hand_overs(true);  // neither the close nor anything else reaches the main thread
  EXPECT_EQ(shell.call("toggle_hud", {{"show", false}}), kNullAnswer);
  EXPECT_TRUE(shell.window("hud"));
  EXPECT_FALSE(engine.hud_shown.load());
}

TEST_F(Hud, WindowWorkIsDoneWithoutAnEngine) {
  EXPECT_EQ(shell.call("toggle_hud", {{"show", true}}), kNullAnswer);
  EXPECT_TRUE(shell.window("hud"));
  EXPECT_EQ(shell.call("toggle_hud", {{"show", false}}), kNullAnswer);
  EXPECT_FALSE(shell.window("hud"));
}

}  // namespace
}  // namespace qm::test
