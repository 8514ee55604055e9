// "Press A, wait 20 ms, release A", 200 times, through the X11 input port and through xdotool, side
// by side on one display. Measured at the sender (ours only: xdotool's timing is inside it) and as
// received by an application window: the error of each hold, and the drift of the whole run
// against 200 cycles of exactly 20 ms.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/precise_wait.hpp"
#include "platform/linux/clock.hpp"
#include "platform/linux/x11/x11_input_port.hpp"
#include "x11_test_support.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using qm::platform::HookVerdict;

constexpr int kRepeats = 200;
constexpr auto kHold = 20ms;
constexpr unsigned kKeycodeA = 38;

struct Stats {
  double median_us, p99_us, max_us, drift_ms;
};

// Errors of the holds (release minus press, against 20 ms) and the drift of the last press against
// the first one's schedule.
Stats measure(const std::vector<Clock::time_point>& presses, const std::vector<Clock::time_point>& releases,
              std::chrono::nanoseconds cycle) {
  std::vector<double> errors;
  for (std::size_t i = 0; i < presses.size() && i < releases.size(); ++i)
    errors.push_back(std::abs(std::chrono::duration<double, std::micro>(releases[i] - presses[i] - kHold).count()));
  std::sort(errors.begin(), errors.end());
  auto at = [&](double q) { return errors.empty() ? NAN : errors[std::min(errors.size() - 1, std::size_t(q * errors.size()))]; };
  double drift = presses.size() < 2 ? NAN
                                    : std::chrono::duration<double, std::milli>(presses.back() - presses.front() -
                                                                                 cycle * (presses.size() - 1))
                                          .count();
  return {at(0.5), at(0.99), errors.empty() ? NAN : errors.back(), drift};
}

void split(const std::vector<qm::test::Recorder::Event>& events, std::vector<Clock::time_point>& presses,
           std::vector<Clock::time_point>& releases) {
  for (const auto& e : events) {
    if (e.code != kKeycodeA) continue;
    (e.type == KeyPress ? presses : releases).push_back(e.at);
  }
}

void row(const char* who, const char* where, std::size_t count, const Stats& s) {
  std::printf("%-24s %-9s %5zu %12.1f %12.1f %12.1f %12.3f\n", who, where, count, s.median_us, s.p99_us, s.max_us,
              s.drift_ms);
}

int run_xdotool(const char* display, bool no_delay) {
  std::vector<std::string> args{"xdotool"};
  for (int i = 0; i < kRepeats; ++i) {
    for (const char* part : {"keydown", "--delay", "0", "a", "sleep", "0.02", "keyup", "--delay", "0", "a"}) {
      if (!no_delay && std::string(part) == "--delay") continue;
      if (!no_delay && std::string(part) == "0") continue;
      args.emplace_back(part);
    }
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  setenv("DISPLAY", display, 1);
  pid_t pid;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = argc > 1 ? argv[1] : std::getenv("DISPLAY");
  if (!display) {
    std::fprintf(stderr, "usage: %s DISPLAY\n", argv[0]);
    return 2;
  }
  qm::test::Recorder recorder(display);
  auto port = qm::platform::x11::make_x11_input(display);
  if (!port) return 1;
  // The hooks run as in the program, so the port pays for watching what it sends.
  std::thread hooks([&] {
    port->run_hooks([](std::int32_t, std::uint64_t, const qm::platform::KeyboardHookRecord&) { return HookVerdict::PassOn; },
                    [](std::int32_t, std::uint64_t, const qm::platform::MouseHookRecord&) { return HookVerdict::PassOn; });
  });
  while (!port->hooks_listening()) std::this_thread::sleep_for(1ms);

  const std::uint16_t scan = static_cast<std::uint16_t>(port->map_vk_to_scan(0x41));
  std::vector<Clock::time_point> sent_press, sent_release;
  std::vector<double> send_cost;
  std::vector<Clock::time_point> wait_end;
  // The player's own wait on the program's clock, as a macro "keyDown A, delay 20, keyUp A" runs.
  qm::platform::linux_port::LinuxClock clock;
  for (int i = 0; i < kRepeats; ++i) {
    auto t0 = Clock::now();
    port->send_keyboard({0, scan, qm::platform::kKeyeventfScanCode, 0, 1});
    auto t1 = Clock::now();
    sent_press.push_back(t1);
    qm::engine::precise_wait(clock, 20);
    wait_end.push_back(Clock::now());
    port->send_keyboard({0, scan, qm::platform::kKeyeventfScanCode | qm::platform::kKeyeventfKeyUp, 0, 1});
    auto t2 = Clock::now();
    sent_release.push_back(t2);
    send_cost.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  auto ours = recorder.wait_for(2 * kRepeats);
  std::vector<Clock::time_point> got_press, got_release;
  split(ours, got_press, got_release);
  std::sort(send_cost.begin(), send_cost.end());

  std::printf("press A, wait 20 ms, release A; %d times; hold error |release - press - 20 ms|; drift = last press - first press - 199 x 20 ms\n", kRepeats);
  std::printf("%-24s %-9s %5s %12s %12s %12s %12s\n", "sender", "measured", "holds", "median us", "p99 us", "max us", "drift ms");
  row("input port", "sender", sent_press.size(), measure(sent_press, sent_release, kHold));
  row("input port", "received", got_press.size(), measure(got_press, got_release, kHold));

  for (bool no_delay : {true, false}) {
    recorder.clear();
    if (run_xdotool(display, no_delay) != 0) {
      std::printf("xdotool could not run\n");
      continue;
    }
    auto theirs = recorder.wait_for(2 * kRepeats);
    std::vector<Clock::time_point> p, r;
    split(theirs, p, r);
    row(no_delay ? "xdotool --delay 0" : "xdotool (12 ms default)", "received", p.size(), measure(p, r, kHold));
  }
  std::vector<double> wait_error;
  for (int i = 0; i < kRepeats; ++i)
    wait_error.push_back(std::chrono::duration<double, std::micro>(wait_end[i] - sent_press[i] - kHold).count());
  std::sort(wait_error.begin(), wait_error.end());
  std::vector<double> release_cost;
  for (int i = 0; i < kRepeats; ++i)
    release_cost.push_back(std::chrono::duration<double, std::micro>(sent_release[i] - wait_end[i]).count());
  std::sort(release_cost.begin(), release_cost.end());
  std::printf("a release after the wait takes %.1f us (median), %.1f us (p99)\n", release_cost[kRepeats / 2], release_cost[kRepeats * 99 / 100]);
  std::printf("the wait alone overshoots by %.1f us (median), %.1f us (p99)\n", wait_error[kRepeats / 2], wait_error[kRepeats * 99 / 100]);
  std::printf("input port: one send takes %.1f us (median), %.1f us (p99)\n", send_cost[send_cost.size() / 2],
              send_cost[send_cost.size() * 99 / 100]);

  port->stop_hooks();
  hooks.join();
  return 0;
}
