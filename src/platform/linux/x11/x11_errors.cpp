#include "platform/linux/x11/x11_errors.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/linux/process_end.hpp"
#include "platform/linux/x11/x11_input_port.hpp"

namespace qm::platform::x11 {
namespace {

// Xlib's error handler is one process-wide function without a context argument, so what it needs
// lives here, behind its own lock: the handler it replaced and the connections it answers for.
struct HandlerState {
  std::mutex mutex;
  XErrorHandler previous = nullptr;
  std::vector<Display*> ours;
  std::function<void()> lost;
};

HandlerState& handler_state() {
  static HandlerState state;
  return state;
}

int on_x_error(Display* display, XErrorEvent* error) {
  XErrorHandler previous = nullptr;
  {
    auto& state = handler_state();
    std::lock_guard lock(state.mutex);
    if (std::find(state.ours.begin(), state.ours.end(), display) == state.ours.end()) previous = state.previous;
  }
  if (previous) return previous(display, error);
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "input port: X error %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
               error->minor_code, error->resourceid);
  return 0;
}

int on_io_error(Display* display) {
  std::function<void()> lost;
  {
    auto& state = handler_state();
    std::lock_guard lock(state.mutex);
    lost = state.lost;
  }
  std::fprintf(stderr, "lost the connection to the X display \"%s\"\n", DisplayString(display));
  if (lost) lost();
  // Never Xlib's exit(), nor the toolkit's: the process ends the program's way.
  linux_port::end_process(1);
}

}  // namespace

void on_connection_lost(std::function<void()> lost) {
  auto& state = handler_state();
  std::lock_guard lock(state.mutex);
  state.lost = std::move(lost);
  XSetIOErrorHandler(on_io_error);
}

void install_error_handler() {
  auto& state = handler_state();
  std::lock_guard lock(state.mutex);
  static std::once_flag once;
  std::call_once(once, [&] { state.previous = XSetErrorHandler(on_x_error); });
}

void adopt_display(Display* display) {
  auto& state = handler_state();
  std::lock_guard lock(state.mutex);
  state.ours.push_back(display);
}

void release_display(Display* display) {
  auto& state = handler_state();
  std::lock_guard lock(state.mutex);
  std::erase(state.ours, display);
}

}  // namespace qm::platform::x11
