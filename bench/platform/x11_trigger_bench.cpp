// Trigger press to the first synthetic input on a real X server. The engine runs as the program
// starts it, over the X11 input port; the user's key press is played through the Xvfb keyboard.
// Each press is timed at three points: just before it is made, when the keyboard hook sees it, and
// when the macro's player hands its first record to the port. The first leg is the X server's and
// the port's watching; the second is the engine's (hook, channel, dispatcher, player), printed beside
// what one wake-up and two cost in the same run.
// Run: scripts/bench-x11.sh, or build/release/bench/platform/qm_x11_trigger_bench DISPLAY
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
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

std::atomic<std::int64_t> g_hook_saw{0};
std::atomic<std::int64_t> g_first_send{0};

std::int64_t now_ticks() { return Clock::now().time_since_epoch().count(); }

qm::platform::HookVerdict timed_keyboard_hook(std::int32_t code, std::uint64_t message, const qm::platform::KeyboardHookRecord& record) {
  if (record.vkCode == kVkF6 && message == qm::platform::kWmKeyDown) {
    std::int64_t expected = 0;
    g_hook_saw.compare_exchange_strong(expected, now_ticks());
  }
  return qm::engine::keyboard_hook_proc(code, message, record);
}

// The X11 port with a stop-watch at the hook's entry and at the first record sent.
class TimedPort final : public qm::platform::InputPort {
 public:
  explicit TimedPort(qm::platform::x11::X11Input& port) : port_(port) {}
  void run_hooks(qm::platform::KeyboardHookProc, qm::platform::MouseHookProc mouse) override {
    port_.run_hooks(&timed_keyboard_hook, mouse);
  }
  void send_keyboard(const qm::platform::KeyboardInput& input) override {
    std::int64_t expected = 0;
    g_first_send.compare_exchange_strong(expected, now_ticks());
    port_.send_keyboard(input);
  }
  bool stop_hooks() override { return port_.stop_hooks(); }
  void send_mouse(const qm::platform::MouseInput& input) override { port_.send_mouse(input); }
  std::uint32_t map_vk_to_scan(std::uint32_t vk) override { return port_.map_vk_to_scan(vk); }
  void expect_swallowing(Swallowing reason, bool on) override { port_.expect_swallowing(reason, on); }

 private:
  qm::platform::x11::X11Input& port_;
};

struct Stats {
  double median, p99, max;
};
Stats stats_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
  return {at(0.5), at(0.99), v.back()};
}
void print(const char* name, const Stats& s) {
  std::printf("%-52s median %9.1f us   p99 %9.1f us   max %9.1f us\n", name, s.median, s.p99, s.max);
}
double us_between(std::int64_t from, std::int64_t to) {
  return std::chrono::duration<double, std::micro>(Clock::duration(to - from)).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = argc > 1 ? argv[1] : std::getenv("DISPLAY");
  if (!display) {
    std::fprintf(stderr, "usage: %s DISPLAY [presses]\n", argv[0]);
    return 2;
  }
  const int presses = argc > 2 ? std::atoi(argv[2]) : 300;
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

  std::vector<double> to_hook, hook_to_send, total;
  int lost = 0;
  for (int i = 0; i < presses; ++i) {
    g_hook_saw = 0;
    g_first_send = 0;
    std::this_thread::sleep_for(5ms);  // every thread on the road is asleep again
    const auto t0 = now_ticks();
    physical.key(kF6, true);
    const auto deadline = Clock::now() + 2s;
    while (g_first_send.load() == 0 && Clock::now() < deadline) std::this_thread::yield();
    physical.key(kF6, false);
    const auto hook = g_hook_saw.load(), send = g_first_send.load();
    if (hook == 0 || send == 0) {
      ++lost;
    } else {
      to_hook.push_back(us_between(t0, hook));
      hook_to_send.push_back(us_between(hook, send));
      total.push_back(us_between(t0, send));
    }
    if (!shell.wait_count("macro-state", R"({"id":"m","running":false})", static_cast<std::size_t>(i + 1), 2000ms)) ++lost;
  }
  std::printf("hold macro [keyDown A, keyUp A] on F6, %d presses through the Xvfb keyboard\n", presses);
  if (!total.empty()) {
    print("press made -> keyboard hook (X server, port)", stats_of(to_hook));
    print("keyboard hook -> player's first send (engine)", stats_of(hook_to_send));
    print("press made -> player's first send", stats_of(total));
  }
  if (lost) std::printf("%d presses were not seen through to their stop\n", lost);
  // The engine's leg needs the dispatcher's wake-up and the player's: what they cost here and now.
  qm::bench::print_wake_references(presses, 5ms);  // the same 5 ms asleep as before each press
  std::fflush(stdout);
  // The engine's threads run until the process ends, as in the program.
  _exit(lost ? 1 : 0);
}
