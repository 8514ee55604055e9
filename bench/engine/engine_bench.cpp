// Measures the input engine on the simulated desktop and the real Linux clock:
//   hook cost per key event (auto-repeat, and a first press with the channel send and the
//   dispatcher's wake-up), trigger press to the player's first send beside what the system's
//   thread wake-ups and thread starts cost in the same run, the dispatcher's cost per event at
//   10 to 10,000 macros, a list replacement beside the key events, and precise_wait's error.
// Run: build/release/bench/engine/qm_engine_bench [--quick] [section]
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/dispatcher.hpp"
#include "engine/engine_operations.hpp"
#include "engine/engine_state.hpp"
#include "engine/keyboard_hook.hpp"
#include "engine/player.hpp"
#include "engine/precise_wait.hpp"
#include "platform/linux/clock.hpp"
#include "platform/sim/sim_clock.hpp"
#include "platform/sim/sim_desktop.hpp"
#include "platform/sim/sim_single_instance.hpp"
#include "shell/headless/headless_shell.hpp"
#include "wake_references.hpp"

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
  shell::headless::HeadlessShell shell;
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
    (void)engine::ENGINE.take();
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

  // The same with a player parked, as after any macro has run: the press also wakes early the player.
  const auto trigger = key(0x70);
  (void)engine::keyboard_hook_proc(0, kWmKeyDown, trigger);
  (void)engine::keyboard_hook_proc(0, kWmKeyUp, trigger);
  std::vector<double> with_player;
  for (int i = 0; i < samples; ++i) {
    (void)engine::keyboard_hook_proc(0, kWmKeyUp, other);
    // Longer than a woken player watches for its job: the last press's player is parked again.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (running.state->players.parked() == 0 && Clock::now() < deadline) std::this_thread::yield();
    const auto t0 = Clock::now();
    (void)engine::keyboard_hook_proc(0, kWmKeyDown, other);
    with_player.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
  }
  print("keyboard hook, first press with a player parked (all wake-ups)", stats_of(with_player), "ns");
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
  (void)engine::ENGINE.take();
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
  // The press's one wake-up, as it comes here: the player is woken on a processor other than the
  // hook's, about 50 us after it parked (measured on the loop above).
  bench::print_wake_across_processors(samples, std::chrono::microseconds(50));
}

// What the system charges for the hand-overs on the path from the hook to the player, and a thread
// made and started per press.
void bench_wake_references(bool quick) {
  const int samples = quick ? 300 : 3000;
  bench::print_wake_references(samples, std::chrono::milliseconds(1));  // about a trigger's idle time above
  std::vector<double> start;
  for (int i = 0; i < samples; ++i) {
    std::atomic<std::int64_t> ran{0};
    const auto t0 = Clock::now();
    std::thread([&] { ran = Clock::now().time_since_epoch().count(); }).detach();
    while (ran.load() == 0) std::this_thread::yield();
    start.push_back(std::chrono::duration<double, std::micro>(Clock::time_point(Clock::duration(ran.load())) - t0).count());
  }
  print("reference: a thread made and started", stats_of(start), "us");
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

// A shell whose emit costs nothing: the dispatcher's own cost, without the page's.
class NullShell final : public shell::Shell {
 public:
  std::optional<std::string> emit(std::string_view, std::string_view) override { return std::nullopt; }
  bool has_window(std::string_view) override { return true; }
  bool listen_window(std::string_view, std::function<void(const shell::WindowEvent&)>) override { return true; }
  std::optional<std::string> build_window(const shell::WindowOptions&) override { return std::nullopt; }
  bool set_ignore_cursor_events(std::string_view, bool) override { return true; }
  bool set_position(std::string_view, double, double) override { return true; }
  bool request_close(std::string_view) override { return true; }
  std::optional<shell::MonitorInfo> current_monitor(std::string_view) override { return std::nullopt; }
  void spawn(std::function<void()> task) override { task(); }
  [[noreturn]] void exit_process(int) override { std::abort(); }
};

// Ids as long as the page makes them, at most nine characters.
model::MacroList list_of(int count) {
  model::MacroList list;
  for (int i = 0; i < count; ++i) {
    list.push_back(macro("macro" + std::to_string(i), 0x100 + i, i % 2 ? "toggle" : "hold",
                         {{"keyDown", 0x41, {}, {}}, {"delay", {}, {}, 10}, {"keyUp", 0x41, {}, {}}}));
  }
  // A hold macro in the middle of the list, at every size: with the alternation above the middle
  // of ten is a toggle, whose press/release pairs start and stop half as often as a hold's.
  list[count / 2].trigger->code = 0x41;
  list[count / 2].mode = "hold";
  return list;
}

void bench_dispatcher(bool quick) {
  Machine machine;
  NullShell shell;
  auto ends = engine::make_input_channel();
  auto state = std::make_shared<engine::EngineState>(shell::AppHandle(&shell, machine.platform), std::move(ends.tx));
  // No player is ever parked here, so every start takes the path of a pool that has none: it builds
  // a thread body (a reference to the pool, the job moved in, an allocation) that this starter drops,
  // and the spare made after it builds another. The program takes that path only beside a thread's
  // creation, which dwarfs it; its usual path, a start handed to a woken parked player, is in the
  // lines further down, the paced one and the program's own path with the press on that player.
  state->start_thread = start_nothing;
  constexpr int kBatch = 100;
  const int batches = quick ? 300 : 3000;
  for (const int count : {10, 100, 1000, 10000}) {
    engine::set_macro_list(*state, list_of(count));
    std::vector<double> no_match, press_release;
    for (int b = 0; b < batches; ++b) {
      auto t0 = Clock::now();
      for (int i = 0; i < kBatch; ++i) (void)engine::dispatch_event(state, {engine::InputEvent::KeyDown, 0x42});
      no_match.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBatch);
      t0 = Clock::now();
      for (int i = 0; i < kBatch; ++i) {
        (void)engine::dispatch_event(state, {engine::InputEvent::KeyDown, 0x41});
        (void)engine::dispatch_event(state, {engine::InputEvent::KeyUp, 0x41});
      }
      press_release.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / (2 * kBatch));
    }
    const std::string n = std::to_string(count);
    print(("dispatcher, " + n + " macros, event matching none").c_str(), stats_of(no_match), "ns");
    print(("dispatcher, " + n + " macros, hold start/stop (per event)").c_str(), stats_of(press_release), "ns");
  }

  // The path the program takes: real players that park between starts, on a simulated clock so that
  // a stopped player is back at once. Before each press a player is parked and woken, as the hook
  // wakes one early for the press it sends; the press hands it the job, the release stops it. Timed per
  // pair, so two clock reads are in each sample (the line after shows them alone).
  {
    platform::sim::SimClock sim_clock;
    platform::Platform sim_platform{&machine.desktop, &sim_clock, &machine.single_instance, nullptr};
    auto parked_ends = engine::make_input_channel();
    auto parked_state =
        std::make_shared<engine::EngineState>(shell::AppHandle(&shell, sim_platform), std::move(parked_ends.tx));
    const int pairs = quick ? 2000 : 20000;
    for (const int count : {10, 100, 1000, 10000}) {
      engine::set_macro_list(*parked_state, list_of(count));
      std::vector<double> paced;
      for (int i = 0; i < pairs; ++i) {
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        while (parked_state->players.parked() == 0 && Clock::now() < deadline) std::this_thread::yield();
        parked_state->players.wake_early();
        const auto t0 = Clock::now();
        (void)engine::dispatch_event(parked_state, {engine::InputEvent::KeyDown, 0x41});
        (void)engine::dispatch_event(parked_state, {engine::InputEvent::KeyUp, 0x41});
        const auto t1 = Clock::now();
        parked_state->players.park_woken();
        paced.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / 2);
      }
      const std::string n = std::to_string(count);
      print(("dispatcher, " + n + " macros, start/stop with a woken parked player (per event)").c_str(), stats_of(paced), "ns");
    }

    // The program's own path, each event timed alone on the thread that dispatches it: the hook
    // wakes a parked player early, which dispatches the press itself (the woken work) and so hands the
    // macro to its own place; the release goes to another thread, here this one, which stops it.
    // One clock read is in each sample (the last reference line shows it alone).
    struct TimedPress final : engine::WokenPlayerWork {
      std::shared_ptr<engine::EngineState> state;
      std::atomic<double> took{-1};
      std::uint32_t run() override {
        const auto t0 = Clock::now();
        (void)engine::dispatch_event(state, {engine::InputEvent::KeyDown, 0x41});
        took.store(std::chrono::duration<double, std::nano>(Clock::now() - t0).count(), std::memory_order_release);
        return 0;
      }
      void complete(std::uint32_t) override {}
    };
    const auto work = std::make_shared<TimedPress>();
    work->state = parked_state;
    parked_state->players.set_woken_work(work);
    for (const int count : {10, 100, 1000, 10000}) {
      engine::set_macro_list(*parked_state, list_of(count));
      std::vector<double> presses, releases, both;
      for (int i = 0; i < pairs; ++i) {
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        while (parked_state->players.parked() == 0 && Clock::now() < deadline) std::this_thread::yield();
        work->took.store(-1, std::memory_order_relaxed);
        if (!parked_state->players.wake_early()) continue;
        while (work->took.load(std::memory_order_acquire) < 0 && Clock::now() < deadline) std::this_thread::yield();
        const double press = work->took.load(std::memory_order_acquire);
        if (press < 0) continue;
        const auto t0 = Clock::now();
        (void)engine::dispatch_event(parked_state, {engine::InputEvent::KeyUp, 0x41});
        const double release = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        presses.push_back(press);
        releases.push_back(release);
        both.push_back((press + release) / 2);
      }
      const std::string n = std::to_string(count);
      print(("dispatcher, " + n + " macros, hold start/stop, the program's path (per event)").c_str(), stats_of(both), "ns");
      print("  of which the press, on the woken player it starts", stats_of(presses), "ns");
      print("  of which the release, on another thread", stats_of(releases), "ns");
    }
    parked_state->players.set_woken_work(nullptr);
    engine::stop_all_running(*parked_state);
    std::vector<double> clock_reads, clock_read;
    for (int i = 0; i < pairs; ++i) {
      const auto t0 = Clock::now();
      const auto t1 = Clock::now();
      clock_reads.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / 2);
      clock_read.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    print("reference: two clock reads (halved, as above)", stats_of(clock_reads), "ns");
    print("reference: two clock reads (whole, as in the program's path)", stats_of(clock_read), "ns");

    // What the program's path pays for each line of memory that the other thread wrote last: the
    // press and the release each take the list's lock, the map's mutex and the map's entries from
    // the thread that dispatched the event before them, and the release the run's flag from its player.
    std::vector<double> handed;
    {
      alignas(64) std::atomic<std::uint32_t> line{0};
      constexpr std::uint32_t kRounds = 1000;
      std::thread other([&] {
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(batches) * kRounds; ++i) {
          while (line.load(std::memory_order_acquire) != 2 * i + 1) {
          }
          line.store(2 * i + 2, std::memory_order_release);
        }
      });
      for (int b = 0; b < batches; ++b) {
        const auto t0 = Clock::now();
        for (std::uint32_t i = b * kRounds; i < (b + 1) * kRounds; ++i) {
          line.store(2 * i + 1, std::memory_order_release);
          while (line.load(std::memory_order_acquire) != 2 * i + 2) {
          }
        }
        handed.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / (2 * kRounds));
      }
      other.join();
    }
    print("reference: a line of memory handed to another thread (one way)", stats_of(handed), "ns");
  }

  // The floor of every event: a read lock and one shared reference taken and dropped.
  std::shared_mutex lock_alone;
  const auto shared_alone = std::make_shared<const model::MacroList>();
  std::vector<double> floor;
  for (int b = 0; b < batches; ++b) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      std::shared_lock lock(lock_alone);
      auto copy = shared_alone;
      asm volatile("" : : "r"(copy.get()) : "memory");
    }
    floor.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBatch);
  }
  print("reference: read lock + one shared reference", stats_of(floor), "ns");

  // What a real shell's emit costs its caller: the GTK shell posts each event to its main loop (a
  // task in a queue under a mutex, and a wake of the loop's thread), WebView2's posts to its UI
  // thread. The dispatcher used to pay this, with the payload's writing, for every start.
  {
    struct Loop {
      std::mutex mutex;
      std::condition_variable ready;
      std::deque<std::function<void()>> tasks;
      bool done = false;
    } loop;
    std::thread loop_thread([&] {
      std::unique_lock lock(loop.mutex);
      for (;;) {
        loop.ready.wait(lock, [&] { return loop.done || !loop.tasks.empty(); });
        if (loop.tasks.empty()) return;
        auto task = std::move(loop.tasks.front());
        loop.tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
      }
    });
    std::vector<double> posted;
    for (int b = 0; b < batches; ++b) {
      const auto t0 = Clock::now();
      for (int i = 0; i < kBatch; ++i) {
        std::string script = "dispatch(\"macro-state\"," + engine::to_compact_json(engine::MacroStatePayload{"macro-5000-0123456789abcdef", true}) + ")";
        {
          std::lock_guard lock(loop.mutex);
          loop.tasks.emplace_back([script = std::move(script)] { asm volatile("" : : "r"(script.data()) : "memory"); });
        }
        loop.ready.notify_one();
      }
      posted.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBatch);
    }
    {
      std::lock_guard lock(loop.mutex);
      loop.done = true;
    }
    loop.ready.notify_one();
    loop_thread.join();
    print("reference: payload written and posted to a shell's loop thread", stats_of(posted), "ns");
  }

  // Part of every start: the announcement's payload, written as compact JSON.
  std::vector<double> payload;
  for (int b = 0; b < batches; ++b) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      auto text = engine::to_compact_json(engine::MacroStatePayload{"macro-5000-0123456789abcdef", true});
      asm volatile("" : : "r"(text.data()) : "memory");
    }
    payload.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBatch);
  }
  print("part of a start: the \"macro-state\" payload written", stats_of(payload), "ns");
}

// A replacement of a 10,000-macro list beside a reader that takes the list's read lock over and
// over, as the dispatcher does for every key event: how long the write lock keeps it waiting.
void bench_list_replacement(bool quick) {
  Machine machine;
  NullShell shell;
  auto ends = engine::make_input_channel();
  auto state = std::make_shared<engine::EngineState>(shell::AppHandle(&shell, machine.platform), std::move(ends.tx));
  state->start_thread = start_nothing;
  engine::set_macro_list(*state, list_of(10000));
  const int rounds = quick ? 10 : 50;
  std::vector<double> replace, event_max;
  for (int r = 0; r < rounds; ++r) {
    auto next = list_of(10000);
    std::atomic<bool> done{false};
    double worst = 0;
    std::thread events([&] {
      while (!done.load()) {
        const auto t0 = Clock::now();
        std::shared_lock lock(state->macro_list.lock);
        worst = std::max(worst, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto t0 = Clock::now();
    engine::set_macro_list(*state, std::move(next));
    replace.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    done = true;
    events.join();
    event_max.push_back(worst);
  }
  print("set_macro_list, 10,000 macros (index built, old list freed)", stats_of(replace), "us");
  print("longest wait for the read lock beside it", stats_of(event_max), "us");
}

}  // namespace

int main(int argc, char** argv) {
  // [--quick] [section]: one section alone, by the start of its name (hook, trigger, wakes, dispatcher, list, wait).
  bool quick = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else {
      only = argv[i];
    }
  }
  const auto run = [&](const char* name, void (*section)(bool)) {
    if (only.empty() || std::string(name).rfind(only, 0) == 0) section(quick);
  };
  std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
  run("hook", bench_hook_costs);
  run("hook", bench_first_press_without_waiter);
  run("trigger", bench_trigger_to_first_send);
  run("wakes", bench_wake_references);
  run("dispatcher", bench_dispatcher);
  run("list", bench_list_replacement);
  run("wait", bench_precise_wait);
  return 0;
}
