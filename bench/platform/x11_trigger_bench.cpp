// Trigger press to the first synthetic input on a real X server. The engine runs as the program
// starts it, over the X11 input port; the user's key press is played through the Xvfb keyboard.
// Each press is timed at three points: just before it is made, when the keyboard hook sees it, and
// when the macro's player hands its first record to the port. The first leg is the X server's and
// the port's watching; the second is the engine's (hook, channel, dispatcher, player), printed with
// its hops and beside the same press given to the hook procedure by a thread of this program that
// sleeps as the port's hook thread does, without X (what the engine's leg costs here without the
// X11 port), and beside what one wake-up and two cost in the same run.
// Run: scripts/bench-x11.sh, or build/release/bench/platform/qm_x11_trigger_bench DISPLAY [presses [idle us]]
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "engine/engine_operations.hpp"
#include "engine/engine_state.hpp"
#include "engine/keyboard_hook.hpp"
#include "engine/mouse_hook.hpp"
#include "engine/setup.hpp"
#include "platform/linux/clock.hpp"
#include "platform/linux/x11/x11_input_port.hpp"
#include "platform/sim/sim_single_instance.hpp"
#include "shell/headless/headless_shell.hpp"
#include "wake_references.hpp"
#include "x11_test_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned kF6 = 72;
constexpr std::uint32_t kVkF6 = 0x75;

// One press's stop-watch readings, 0 until taken.
struct Marks {
  std::atomic<std::int64_t> hook_saw{0};
  std::atomic<std::int64_t> hook_returned{0};
  std::atomic<std::int64_t> first_port_call{0};  // the player asks the port for the key's scan code
  std::atomic<std::int64_t> first_send{0};
  void clear() {
    for (auto* mark : {&hook_saw, &hook_returned, &first_port_call, &first_send}) mark->store(0);
  }
};
Marks g_marks;

std::int64_t now_ticks() { return Clock::now().time_since_epoch().count(); }
void take(std::atomic<std::int64_t>& mark) {
  std::int64_t expected = 0;
  mark.compare_exchange_strong(expected, now_ticks());
}

qm::platform::HookVerdict timed_keyboard_hook(std::int32_t code, std::uint64_t message, const qm::platform::KeyboardHookRecord& record) {
  if (record.vkCode != kVkF6 || message != qm::platform::kWmKeyDown) return qm::engine::keyboard_hook_proc(code, message, record);
  take(g_marks.hook_saw);
  const auto verdict = qm::engine::keyboard_hook_proc(code, message, record);
  take(g_marks.hook_returned);
  return verdict;
}

// The X11 port with a stop-watch at the hook's entry and at the player's first calls.
class TimedPort final : public qm::platform::InputPort {
 public:
  explicit TimedPort(qm::platform::x11::X11Input& port) : port_(port) {}
  void run_hooks(qm::platform::KeyboardHookProc, qm::platform::MouseHookProc mouse) override {
    port_.run_hooks(&timed_keyboard_hook, mouse);
  }
  void send_keyboard(const qm::platform::KeyboardInput& input) override {
    take(g_marks.first_send);
    port_.send_keyboard(input);
  }
  bool stop_hooks() override { return port_.stop_hooks(); }
  void send_mouse(const qm::platform::MouseInput& input) override { port_.send_mouse(input); }
  std::uint32_t map_vk_to_scan(std::uint32_t vk) override {
    take(g_marks.first_port_call);
    return port_.map_vk_to_scan(vk);
  }
  void expect_swallowing(Swallowing reason, bool on) override { port_.expect_swallowing(reason, on); }

 private:
  qm::platform::x11::X11Input& port_;
};

// Gives F6 to the hook procedure from a thread that sleeps in poll() between presses, as the
// port's hook thread does, with nothing of X on the way.
class StandInHookThread {
 public:
  StandInHookThread() {
    if (pipe(fds_) != 0) std::abort();
    thread_ = std::thread([this] { run(); });
  }
  ~StandInHookThread() {
    put('q');
    thread_.join();
    close(fds_[0]);
    close(fds_[1]);
  }
  void key(bool press) { put(press ? 'd' : 'u'); }

 private:
  void put(char c) {
    if (write(fds_[1], &c, 1) != 1) std::abort();
  }
  void run() {
    for (;;) {
      pollfd fd{fds_[0], POLLIN, 0};
      poll(&fd, 1, -1);
      char c = 0;
      if (read(fds_[0], &c, 1) != 1 || c == 'q') return;
      qm::platform::KeyboardHookRecord record;
      record.vkCode = kVkF6;
      record.scanCode = 0x40;
      (void)timed_keyboard_hook(0, c == 'd' ? qm::platform::kWmKeyDown : qm::platform::kWmKeyUp, record);
    }
  }
  int fds_[2];
  std::thread thread_;
};

struct Stats {
  double median, p99, max;
};
Stats stats_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
  return {at(0.5), at(0.99), v.back()};
}
void print(const char* name, const std::vector<double>& v) {
  const Stats s = stats_of(v);
  std::printf("%-52s median %9.1f us   p99 %9.1f us   max %9.1f us\n", name, s.median, s.p99, s.max);
}
double us_between(std::int64_t from, std::int64_t to) {
  return std::chrono::duration<double, std::micro>(Clock::duration(to - from)).count();
}

// Presses and releases the trigger `presses` times, each after `idle` asleep; false if a press was lost.
bool measure(const char* title, int presses, std::chrono::microseconds idle, const std::function<void(bool)>& key,
             qm::shell::headless::HeadlessShell& shell, std::size_t& stops) {
  std::vector<double> to_hook, engine, total, hook_in, to_player, in_port;
  int unsent = 0, unstopped = 0;
  for (int i = 0; i < presses; ++i) {
    g_marks.clear();
    std::this_thread::sleep_for(idle);  // every thread on the path is asleep again
    const auto t0 = now_ticks();
    key(true);
    const auto deadline = Clock::now() + 2s;
    // The player may send before the hook thread is back from the procedure.
    while ((g_marks.first_send.load() == 0 || g_marks.hook_returned.load() == 0) && Clock::now() < deadline)
      std::this_thread::yield();
    key(false);
    const auto hook = g_marks.hook_saw.load(), returned = g_marks.hook_returned.load(),
               port_call = g_marks.first_port_call.load(), send = g_marks.first_send.load();
    if (hook == 0 || returned == 0 || port_call == 0 || send == 0) {
      ++unsent;
    } else {
      to_hook.push_back(us_between(t0, hook));
      engine.push_back(us_between(hook, send));
      total.push_back(us_between(t0, send));
      hook_in.push_back(us_between(hook, returned));
      to_player.push_back(us_between(returned, port_call));
      in_port.push_back(us_between(port_call, send));
    }
    if (!shell.wait_count("macro-state", R"({"id":"m","running":false})", ++stops, 2000ms)) ++unstopped;
  }
  std::printf("%s\n", title);
  if (!total.empty()) {
    print("press made -> keyboard hook", to_hook);
    print("keyboard hook -> player's first send (engine)", engine);
    print("  in the hook procedure (channel send, wake-ups)", hook_in);
    print("  hook returned -> player's first call to the port", to_player);
    print("  the port's scan-code look-up", in_port);
    print("press made -> player's first send", total);
  }
  if (unsent) std::printf("%d presses were not seen through to a first send within 2 s\n", unsent);
  if (unstopped) std::printf("%d presses were not seen through to their stop within 2 s\n", unstopped);
  return unsent == 0 && unstopped == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = argc > 1 ? argv[1] : std::getenv("DISPLAY");
  if (!display) {
    std::fprintf(stderr, "usage: %s DISPLAY [presses [idle us]]\n", argv[0]);
    return 2;
  }
  const int presses = argc > 2 ? std::atoi(argv[2]) : 300;
  const auto idle = std::chrono::microseconds(argc > 3 ? std::atoi(argv[3]) : 5000);
  auto port = qm::platform::x11::make_x11_input(display);
  if (!port) return 1;
  qm::test::Recorder recorder(display);  // the focused application that receives the macro
  qm::test::Physical physical(display);
  TimedPort timed(*port);
  qm::platform::linux_port::LinuxClock clock;
  qm::platform::sim::SimSingleInstance single_instance;
  qm::shell::headless::HeadlessShell shell;
  qm::shell::WindowOptions main_window;
  main_window.label = "main";
  shell.build_window(main_window);
  qm::platform::Platform machine;
  machine.input = &timed;
  machine.clock = &clock;
  machine.single_instance = &single_instance;
  qm::engine::setup_app(qm::shell::AppHandle(&shell, machine));
  while (!port->hooks_listening()) std::this_thread::sleep_for(1ms);
  const auto state = qm::engine::ENGINE.get();
  qm::engine::set_macro_list(*state, {{"m", "bench", qm::model::Trigger{"key", kVkF6}, "hold",
                                       {{"keyDown", 0x41, {}, {}}, {"keyUp", 0x41, {}, {}}}}});

  std::printf("hold macro [keyDown A, keyUp A] on F6, %d presses, each after %lld us asleep\n", presses,
              static_cast<long long>(idle.count()));
  std::size_t stops = 0;
  bool whole = measure("-- the press through the Xvfb keyboard and the X11 port", presses, idle,
                       [&](bool press) { physical.key(kF6, press); }, shell, stops);
  {
    StandInHookThread stand_in;
    whole = measure("-- the press given to the hook procedure by a sleeping thread of this program (no X on the way in)",
                    presses, idle, [&](bool press) { stand_in.key(press); }, shell, stops) && whole;
  }
  // The engine's leg needs the dispatcher's wake-up and the player's: what they cost here and now,
  // after the same time asleep as before each press.
  qm::bench::print_wake_references(presses, idle);
  std::fflush(stdout);
  // The engine's threads run until the process ends, as in the program.
  _exit(whole ? 0 : 1);
}
