// "stop_all", "begin_capture" and "cancel_capture".
#include "app_fixture.hpp"

namespace qm::testing_support {
namespace {

using shell::headless::RecordedEvent;

class EngineCommands : public AppTest {
 protected:
  void SetUp() override {
    shell::WindowOptions main;
    main.label = "main";
    shell.start({main});
  }
};

TEST_F(EngineCommands, BeginCaptureTwiceArmsOneCapture) {
  auto& engine = start_engine();
  EXPECT_EQ(shell.call("begin_capture"), NULL_ANSWER);
  EXPECT_EQ(shell.call("begin_capture"), NULL_ANSWER);
  EXPECT_TRUE(engine.capturing.load());
  EXPECT_TRUE(shell.emitted().empty());
}

TEST_F(EngineCommands, CancelCaptureTellsThePagesWhetherOrNotOneWasArmed) {
  auto& engine = start_engine();
  const RecordedEvent cancelled{"bind-captured", R"({"cancelled":true,"kind":"","code":0})"};
  EXPECT_EQ(shell.call("cancel_capture"), NULL_ANSWER);
  EXPECT_FALSE(engine.capturing.load());
  EXPECT_EQ(shell.window("main")->page_events, std::vector<RecordedEvent>{cancelled});

  shell.call("begin_capture");
  shell.fail_emits(true);  // a failed emission does not fail the command
  EXPECT_EQ(shell.call("cancel_capture"), NULL_ANSWER);
  EXPECT_FALSE(engine.capturing.load());
}

TEST_F(EngineCommands, StopAllStopsEveryRunningMacroAndKeepsTheList) {
  start_engine();
  EXPECT_EQ(shell.call("stop_all"), NULL_ANSWER);  // nothing running
  engine::set_macro_list(*engine::ENGINE.get(), {model::MacroDef{"t", "toggle", model::Trigger{"key", 70}, "toggle", {}}});
  auto first = mark_running("t");
  auto second = mark_running("u");
  EXPECT_EQ(shell.call("stop_all"), NULL_ANSWER);
  EXPECT_FALSE(first->load());
  EXPECT_FALSE(second->load());
  EXPECT_EQ(running_count(), 0u);
  EXPECT_EQ(engine_macros().size(), 1u);
}

TEST_F(EngineCommands, DoNothingBeforeTheEngineExists) {
  for (const char* name : {"stop_all", "begin_capture", "cancel_capture"}) EXPECT_EQ(shell.call(name), NULL_ANSWER);
  EXPECT_TRUE(shell.window("main")->page_events.empty());
}

}  // namespace
}  // namespace qm::testing_support
