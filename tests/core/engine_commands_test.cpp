// "stop_all", "begin_capture" and "cancel_capture".
#include "app_fixture.hpp"

namespace qm::test {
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
  EXPECT_EQ(shell.call("begin_capture"), kNullAnswer);
  EXPECT_EQ(shell.call("begin_capture"), kNullAnswer);
  EXPECT_TRUE(engine.capturing.load());
  EXPECT_TRUE(shell.emitted().empty());
}

TEST_F(EngineCommands, CancelCaptureTellsThePagesWhetherOrNotOneWasArmed) {
  auto& engine = start_engine();
  const RecordedEvent cancelled{"bind-captured", R"({"cancelled":true,"kind":"","code":0})"};
  EXPECT_EQ(shell.call("cancel_capture"), kNullAnswer);
  EXPECT_FALSE(engine.capturing.load());
  EXPECT_EQ(shell.window("main")->page_events, std::vector<RecordedEvent>{cancelled});

  shell.call("begin_capture");
  shell.fail_emits(true);  // a failed emission does not fail the command
  EXPECT_EQ(shell.call("cancel_capture"), kNullAnswer);
  EXPECT_FALSE(engine.capturing.load());
}

TEST_F(EngineCommands, StopAllStopsEveryRunningMacroAndKeepsTheList) {
  start_engine();
  EXPECT_EQ(shell.call("stop_all"), kNullAnswer);  // nothing running
  engine::set_macro_list(*engine::ENGINE.get(), {model::MacroDef{"t", "toggle", model::Trigger{"key", 70}, "toggle", {}}});
  auto first = mark_running("t");
  auto second = mark_running("u");
  EXPECT_EQ(shell.call("stop_all"), kNullAnswer);
  EXPECT_FALSE(first->load());
  EXPECT_FALSE(second->load());
  EXPECT_EQ(running_count(), 0u);
  EXPECT_EQ(engine_macros().size(), 1u);
}

// A port that learns of input only after applications do must take the devices before the hooks
// can answer Swallow, and may let go once they no longer will.
TEST_F(EngineCommands, TheInputPortIsReadyForSwallowingBeforeTheFlagsAreSet) {
  using Request = SwallowingInput::Request;
  using Reason = platform::InputPort::Swallowing;
  start_engine();
  make_data_folder();
  write_bytes(data_folder() / "settings.json", R"({"snapTap":true})");
  shell.call("load_state");
  shell.call("begin_capture");
  shell.call("cancel_capture");
  shell.call("set_snap_tap", {{"on", false}});
  shell.call("set_snap_tap", {{"on", true}});
  EXPECT_EQ(input.requests(), (std::vector<Request>{{Reason::SnapMouse, true, false},
                                                    {Reason::BindCapture, true, false},
                                                    {Reason::BindCapture, false, false},
                                                    {Reason::SnapMouse, false, false},
                                                    {Reason::SnapMouse, true, false}}));
}

TEST_F(EngineCommands, DoNothingBeforeTheEngineExists) {
  for (const char* name : {"stop_all", "begin_capture", "cancel_capture"}) EXPECT_EQ(shell.call(name), kNullAnswer);
  EXPECT_TRUE(shell.window("main")->page_events.empty());
}

}  // namespace
}  // namespace qm::test
