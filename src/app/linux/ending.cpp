#include "app/linux/ending.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/main_window_close.hpp"
#include "platform/linux/process_end.hpp"
#include "platform/linux/x11/x11_input_port.hpp"

namespace qm::app {
namespace {

// A signal handler takes no context, so what the handlers and the ending thread share is
// process-wide: the pipe's two ends, and the application once it exists.
int signal_pipe[2] = {-1, -1};

struct Ending {
  std::atomic<bool> started{false};
  std::mutex mutex;
  shell::AppHandle app;
};

Ending& ending() {
  static Ending* state = new Ending;  // never destroyed: the process ends without unwinding
  return *state;
}

void on_signal(int signal_number) {
  // Only async-signal-safe calls here.
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] auto written = write(signal_pipe[1], &number, 1);
  errno = saved;
}

// The first caller ends the program; whoever comes later (a second signal, a connection lost
// while the macros are being stopped) waits for the end.
[[noreturn]] void end_program(int exit_code) {
  auto& state = ending();
  if (state.started.exchange(true))
    for (;;) pause();
  shell::AppHandle app;
  {
    std::lock_guard lock(state.mutex);
    app = state.app;
  }
  if (app) core::close_program(app, exit_code);
  platform::linux_port::end_process(exit_code);
}

}  // namespace

void watch_for_termination_signals() {
  if (pipe2(signal_pipe, O_CLOEXEC) != 0) {
    std::perror("cannot watch for termination signals: pipe");
    return;
  }
  std::thread([] {
    pthread_setname_np(pthread_self(), "qm-ending");
    unsigned char number = 0;
    ssize_t got;
    while ((got = read(signal_pipe[0], &number, 1)) < 0 && errno == EINTR) {
    }
    if (got == 1) end_program(128 + number);
  }).detach();
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

void watch_for_lost_display() {
  platform::x11::on_connection_lost([] { end_program(1); });
}

void end_through(shell::AppHandle app) {
  auto& state = ending();
  std::lock_guard lock(state.mutex);
  state.app = app;
}

}  // namespace qm::app
