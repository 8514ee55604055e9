#pragma once
// A simulated machine (desktop, clocks, single instance, recording shell) and an engine state built
// on it and published in ENGINE, with the dispatcher's end of the channel left to the test.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/engine_state.hpp"
#include "platform/sim/sim_clock.hpp"
#include "platform/sim/sim_desktop.hpp"
#include "platform/sim/sim_single_instance.hpp"
#include "shell/headless/headless_shell.hpp"
#include "support/steady_clock.hpp"

namespace qm::test {

struct SimMachine {
  explicit SimMachine(bool real_time = false, platform::sim::SimClock::Mode mode = platform::sim::SimClock::Mode::AutoAdvance)
      : sim_clock(mode) {
    platform.input = &desktop;
    platform.clock = real_time ? static_cast<platform::ClockPort*>(&steady_clock) : &sim_clock;
    platform.single_instance = &single_instance;
    shell::WindowOptions main;
    main.label = "main";
    shell.build_window(main);
  }
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;
  shell::AppHandle app() { return shell::AppHandle(&shell, platform); }

  platform::sim::SimDesktop desktop;
  platform::sim::SimClock sim_clock;
  SteadyClock steady_clock;
  platform::sim::SimSingleInstance single_instance;
  shell::headless::HeadlessShell shell;
  platform::Platform platform;
};

// A starter that accepts a thread body and never runs it: the dispatcher's rules without players.
inline bool start_nothing(engine::ThreadBody) { return true; }
inline bool refuse_thread(engine::ThreadBody) { return false; }

class EngineTest : public ::testing::Test {
 protected:
  explicit EngineTest(bool real_time = false) : machine(real_time) {
    auto ends = engine::make_input_channel();
    state = std::make_shared<engine::EngineState>(machine.app(), std::move(ends.tx));
    rx.emplace(std::move(ends.rx));
    engine::ENGINE.set(state);
  }
  ~EngineTest() override { (void)engine::ENGINE.take(); }

  // Every event the hooks have sent so far: a mark sent after them is received last.
  std::vector<engine::InputEvent> drain() {
    const engine::InputEvent mark{engine::InputEvent::KeyUp, kDrainMark};
    state->events_tx->send(mark);
    std::vector<engine::InputEvent> events;
    for (auto event = rx->receive(); event && *event != mark; event = rx->receive()) events.push_back(*event);
    return events;
  }
  static constexpr std::uint32_t kDrainMark = 0xFFFF'FFFF;  // no key or button has this code

  SimMachine machine;
  std::shared_ptr<engine::EngineState> state;
  std::optional<engine::InputReceiver> rx;
};

inline std::string macro_state(const std::string& id, bool running) {
  return std::string(R"({"id":")") + id + R"(","running":)" + (running ? "true" : "false") + "}";
}

}  // namespace qm::test
