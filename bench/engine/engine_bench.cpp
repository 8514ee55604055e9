// Measures the input engine on the simulated desktop and the real Linux clock:
//   hook cost per key event (auto-repeat, and a first press with the channel send and the
//   dispatcher's wake-up), trigger press to the player's first send, precise_wait's error, and the
//   dispatcher's cost per event with 1,000 macros in the list.
// Run: build/release/bench/engine/qm_engine_bench [--quick]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/dispatcher.hpp"
#include "engine/engine_operations.hpp"
#include "engine/engine_state.hpp"
#include "engine/keyboard_hook.hpp"
#include "engine/precise_wait.hpp"
#include "platform/linux/clock.hpp"
#include "platform/sim/sim_desktop.hpp"
#include "platform/sim/sim_single_instance.hpp"
#include "shell/sim/recording_shell.hpp"

namespace {

using namespace qm;
using Clock = std::chrono::steady_clock;
using platform::kWmKeyDown;
using platform::kWmKeyUp;

struct Stats {
  double median, p99, max;
};

Stats stats_of(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))]; };
  return {at(0.5), at(0.99), samples.back()};
}

void print(const char* name, const Stats& s, const char* unit) {
  std::printf("%-58s median %10.3f %s   p99 %10.3f %s   max %10.3f %s\n", name, s.median, unit, s.p99, unit, s.max, unit);
}

struct Machine {
  platform::sim::SimDesktop desktop;
  platform::linux_port::LinuxClock clock;
  platform::sim::SimSingleInstance single_instance;
  shell::sim::RecordingShell shell;
  platform::Platform platform{&desktop, &clock, &single_instance, nullptr};
  shell::AppHandle app() { return {&shell, platform}; }
};

platform::KeyboardHookRecord key(std::uint32_t vk) {
  platform::KeyboardHookRecord record;
  record.vkCode = vk;
  return record;
}

model::MacroDef macro(std::string id, std::uint32_t vk, std::string mode, std::vector<model::Action> actions = {}) {
  return {std::move(id), "bench", model::Trigger{"key", vk}, std::move(mode), std::move(actions)};
}

// Starts the dispatcher on its own thread over a fresh state published in ENGINE.
struct RunningEngine {
  explicit RunningEngine(Machine& machine) {
    auto ends = engine::make_input_channel();
    state = std::make_shared<engine::EngineState>(machine.app(), std::move(ends.tx));
    engine::ENGINE.set(state);
    dispatcher = std::thread([rx = std::move(ends.rx), s = state]() mutable { engine::run_dispatcher(std::move(rx), s); });
  }
  ~RunningEngine() {
    engine::stop_all_running(*state);
    state->macro_list.failure.set();  // the dispatcher ends at the next event
    (void)state->events_tx->send({engine::InputEvent::KeyUp, 0});
    dispatcher.join();
    engine::ENGINE.reset_for_tests();
  }
  std::shared_ptr<engine::EngineState> state;
  std::thread dispatcher;
};

void bench_hook_costs(bool quick) {
  Machine machine;
  RunningEngine running(machine);
  engine::set_macro_list(*running.state, {macro("m", 0x70, "hold")});

  // Auto-repeat: the key is held, so each press only swaps its table entry and passes on.
  constexpr int kBatch = 1000;
  const int batches = quick ? 200 : 2000;
  std::vector<double> repeat;
  const auto record = key(0x41);
  (void)engine::keyboard_hook_proc(0, kWmKeyDown, record);
  for (int b = 0; b < batches; ++b) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) (void)engine::keyboard_hook_proc(0, kWmKeyDown, record);
    repeat.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBatch);
  }
  print("keyboard hook, auto-repeated press (no send)", stats_of(repeat), "ns");

  // First press: the channel send wakes the dispatcher, which is waiting for it each time.
  std::vector<double> first;
  const int samples = quick ? 2000 : 20000;
  const auto other = key(0x42);
  for (int i = 0; i < samples; ++i) {
    (void)engine::keyboard_hook_proc(0, kWmKeyUp, other);
    std::this_thread::sleep_for(std::chrono::microseconds(50));  // let the dispatcher go back to waiting
    const auto t0 = Clock::now();
    (void)engine::keyboard_hook_proc(0, kWmKeyDown, other);
    first.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
  }
  print("keyboard hook, first press (send + dispatcher wake-up)", stats_of(first), "ns");
}

// The same first press with nobody waiting on the channel: the hook's own part, without the
// system call that wakes the dispatcher.
void bench_first_press_without_waiter(bool quick) {
  Machine machine;
  auto ends = engine::make_input_channel();
  auto state = std::make_shared<engine::EngineState>(machine.app(), std::move(ends.tx));
  engine::ENGINE.set(state);
  std::vector<double> first;
  const int samples = quick ? 2000 : 20000;
  const auto other = key(0x42);
  for (int i = 0; i < samples; ++i) {
    (void)engine::keyboard_hook_proc(0, kWmKeyUp, other);
    const auto t0 = Clock::now();
    (void)engine::keyboard_hook_proc(0, kWmKeyDown, other);
    first.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    // Empties the channel outside the timed part: a mark sent last comes out last.
    const engine::InputEvent mark{engine::InputEvent::KeyUp, 0xFFFF'FFFF};
    (void)state->events_tx->send(mark);
    while (ends.rx.receive() != mark) {
    }
  }
  print("keyboard hook, first press (send, no receiver waiting)", stats_of(first), "ns");
  engine::ENGINE.reset_for_tests();
}

void bench_trigger_to_first_send(bool quick) {
  Machine machine;
  std::atomic<std::int64_t> first_send{0};
  machine.desktop.set_send_observer([&](const platform::sim::SentInput&) {
    std::int64_t expected = 0;
    first_send.compare_exchange_strong(expected, Clock::now().time_since_epoch().count());
  });
  RunningEngine running(machine);
  engine::set_macro_list(*running.state, {macro("m", 0x70, "hold", {{"keyDown", 0x41, {}, {}}, {"keyUp", 0x41, {}, {}}})});
  const auto trigger = key(0x70);
  std::vector<double> latency;
  const int samples = quick ? 300 : 3000;
  for (int i = 0; i < samples; ++i) {
    first_send = 0;
    const auto t0 = Clock::now();
    (void)engine::keyboard_hook_proc(0, kWmKeyDown, trigger);
    while (first_send.load() == 0) std::this_thread::yield();
    latency.push_back(std::chrono::duration<double, std::micro>(Clock::time_point(Clock::duration(first_send.load())) - t0).count());
    (void)engine::keyboard_hook_proc(0, kWmKeyUp, trigger);
    machine.shell.wait_count("macro-state", R"({"id":"m","running":false})", static_cast<std::size_t>(i + 1));
  }
  print("trigger press in the hook -> player's first send", stats_of(latency), "us");
}

void bench_precise_wait(bool quick) {
  platform::linux_port::LinuxClock clock;
  struct Case {
    std::uint32_t ms;
    int samples;
  };
  const Case cases[] = {{1, 500}, {2, 300}, {5, 200}, {20, 100}, {100, 30}};
  for (const auto& c : cases) {
    std::vector<double> error;
    const int samples = quick ? std::max(5, c.samples / 10) : c.samples;
    for (int i = 0; i < samples; ++i) {
      const auto t0 = clock.now();
      engine::precise_wait(clock, c.ms);
      const auto took = clock.now() - t0;
      error.push_back(std::abs(std::chrono::duration<double, std::micro>(took - std::chrono::milliseconds(c.ms)).count()));
    }
    const std::string name = "precise_wait " + std::to_string(c.ms) + " ms, absolute error";
    print(name.c_str(), stats_of(error), "us");
  }
}

bool start_nothing(engine::ThreadBody) { return true; }

void bench_dispatcher(bool quick) {
  Machine machine;
  auto ends = engine::make_input_channel();
  auto state = std::make_shared<engine::EngineState>(machine.app(), std::move(ends.tx));
  state->start_thread = start_nothing;
  model::MacroList list;
  for (int i = 0; i < 1000; ++i) {
    list.push_back(macro("macro-" + std::to_string(i), 0x100 + i, i % 2 ? "toggle" : "hold",
                         {{"keyDown", 0x41, {}, {}}, {"delay", {}, {}, 10}, {"keyUp", 0x41, {}, {}}}));
  }
  list[500].trigger->code = 0x41;
  engine::set_macro_list(*state, std::move(list));

  const int samples = quick ? 2000 : 20000;
  std::vector<double> no_match, press_release;
  for (int i = 0; i < samples; ++i) {
    auto t0 = Clock::now();
    (void)engine::dispatch_event(state, {engine::InputEvent::KeyDown, 0x42});
    no_match.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    t0 = Clock::now();
    (void)engine::dispatch_event(state, {engine::InputEvent::KeyDown, 0x41});
    (void)engine::dispatch_event(state, {engine::InputEvent::KeyUp, 0x41});
    press_release.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / 2);
  }
  print("dispatcher, 1,000 macros, event matching none", stats_of(no_match), "ns");
  print("dispatcher, 1,000 macros, hold start/stop (per event)", stats_of(press_release), "ns");
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
  bench_hook_costs(quick);
  bench_first_press_without_waiter(quick);
  bench_trigger_to_first_send(quick);
  bench_dispatcher(quick);
  bench_precise_wait(quick);
  return 0;
}
