#include "engine/cps_meter.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/engine_fixture.hpp"

namespace qm::test {
namespace {

using engine::CpsPayload;
using engine::CpsRings;

TEST(CpsRings, ASampleStaysInTheSumsForTwentyPeriods) {
  CpsRings rings;
  EXPECT_EQ(rings.add_sample(7, 3), (CpsPayload{7, 3}));
  for (int i = 1; i < 20; ++i) EXPECT_EQ(rings.add_sample(1, 0), (CpsPayload{7u + i, 3})) << i;
  EXPECT_EQ(rings.add_sample(0, 0), (CpsPayload{19, 0}));  // the first slot is overwritten
}

TEST(CpsRings, SumsWrapAtTwoToThe32) {
  CpsRings rings;
  rings.add_sample(0xFFFF'FFFF, 1);
  EXPECT_EQ(rings.add_sample(5, 0xFFFF'FFFF), (CpsPayload{4, 0}));
}

TEST(CpsPayload, CompactWithLThenR) {
  EXPECT_EQ(engine::to_compact_json(CpsPayload{14, 3}), R"({"l":14,"r":3})");
  EXPECT_EQ(engine::to_compact_json(CpsPayload{4294967295u, 0}), R"({"l":4294967295,"r":0})");
}

// The meter thread stepped period by period on a gated clock.
class CpsMeterTest : public ::testing::Test {
 protected:
  CpsMeterTest() : machine(false, platform::sim::SimClock::Mode::Gated) {
    auto ends = engine::make_input_channel();
    state = std::make_shared<engine::EngineState>(machine.app(), std::move(ends.tx));
    meter = std::thread(engine::ending_thread_on_failure([s = state] { engine::run_cps_meter(s); }));
    EXPECT_TRUE(machine.sim_clock.wait_sleeps_begun(1));
  }
  ~CpsMeterTest() override {
    machine.sim_clock.shutdown();
    meter.join();
  }
  void period() { ASSERT_TRUE(machine.sim_clock.step()); }
  std::vector<std::string> cps() { return machine.shell.payloads("cps"); }

  SimMachine machine;
  std::shared_ptr<engine::EngineState> state;
  std::thread meter;
};

TEST_F(CpsMeterTest, HiddenItOnlySleepsAndTheFirstShownSampleTakesEverything) {
  *state->left_clicks = 5;
  period();
  period();
  EXPECT_TRUE(cps().empty());
  EXPECT_EQ(state->left_clicks->load(), 5u);
  state->hud_shown = true;
  *state->right_clicks = 2;
  period();
  EXPECT_EQ(cps(), (std::vector<std::string>{R"({"l":5,"r":2})"}));
  EXPECT_EQ(state->left_clicks->load(), 0u);
  period();
  EXPECT_EQ(cps().back(), R"({"l":5,"r":2})");
  for (const auto& sleep : machine.sim_clock.sleeps()) EXPECT_EQ(sleep, std::chrono::milliseconds(50));
}

TEST_F(CpsMeterTest, RingsKeepTheirSamplesAcrossHidingAndShowing) {
  state->hud_shown = true;
  *state->left_clicks = 4;
  period();  // slot 0: 4
  for (int i = 0; i < 5; ++i) period();
  state->hud_shown = false;
  *state->left_clicks = 1;
  period();
  period();
  state->hud_shown = true;
  period();  // slot 6: 1, slot 0 still holds 4
  EXPECT_EQ(cps().back(), R"({"l":5,"r":0})");
  for (int i = 0; i < 13; ++i) period();  // slot 19 filled
  EXPECT_EQ(cps().back(), R"({"l":5,"r":0})");
  period();  // slot 0 overwritten
  EXPECT_EQ(cps().back(), R"({"l":1,"r":0})");
  EXPECT_EQ(cps().size(), 21u);
}

TEST_F(CpsMeterTest, AFailedEmitIsDroppedAndTheNextPeriodEmitsAgain) {
  state->hud_shown = true;
  machine.shell.fail_emits(true);
  *state->left_clicks = 3;
  period();
  machine.shell.fail_emits(false);
  period();
  EXPECT_EQ(cps(), (std::vector<std::string>{R"({"l":3,"r":0})"}));
}

}  // namespace
}  // namespace qm::test
