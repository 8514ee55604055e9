// Before Xlib: its macros (None, Bool, Status) clash with the test framework's names.
#include <gtest/gtest.h>

#include "x11_test_support.hpp"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace qm::test {

using namespace std::chrono_literals;

void quiet_window() { std::this_thread::sleep_for(kQuietWindow); }

const char* test_display() {
  const char* name = std::getenv("QM_X11_TEST_DISPLAY");
  return name && *name ? name : nullptr;
}

Recorder::Recorder(const char* display) {
  display_ = XOpenDisplay(display);
  if (!display_) throw std::runtime_error("recorder: no display");
  if (pipe(wake_) != 0) throw std::runtime_error("recorder: pipe");
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes attributes{};
  attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                          FocusChangeMask | EnterWindowMask | LeaveWindowMask;
  attributes.override_redirect = True;
  window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, DisplayWidth(display_, screen),
                          DisplayHeight(display_, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWEventMask | CWOverrideRedirect, &attributes);
  XMapRaised(display_, window_);
  for (;;) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapNotify) break;
  }
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
  thread_ = std::thread([this] { loop(); });
}

Recorder::~Recorder() {
  [[maybe_unused]] auto written = write(wake_[1], "x", 1);
  thread_.join();
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
  close(wake_[0]);
  close(wake_[1]);
}

void Recorder::focus() {
  std::lock_guard lock(mutex_);  // the loop thread uses the connection between polls only under the lock
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
  drain_locked();
}

void Recorder::drain_locked() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    const auto now = std::chrono::steady_clock::now();
    switch (event.type) {
      case KeyPress:
      case KeyRelease: events_.push_back({event.type, event.xkey.keycode, event.xkey.state, now}); break;
      case ButtonPress:
      case ButtonRelease: events_.push_back({event.type, event.xbutton.button, event.xbutton.state, now}); break;
      // A grab of the keyboard takes the focus from the window, and its end gives it back; a grab of
      // the pointer (not the window's own, implicit one) takes the pointer out of the window likewise.
      case FocusOut:
        if (event.xfocus.mode == NotifyGrab) keyboard_grabbed_ = true;
        break;
      case FocusIn:
        if (event.xfocus.mode == NotifyUngrab) keyboard_grabbed_ = false;
        break;
      case LeaveNotify:
        if (event.xcrossing.mode == NotifyGrab) pointer_grabbed_ = true;
        break;
      case EnterNotify:
        if (event.xcrossing.mode == NotifyUngrab) pointer_grabbed_ = false;
        break;
      default: break;
    }
  }
}

void Recorder::loop() {
  const int fd = ConnectionNumber(display_);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      drain_locked();
    }
    arrived_.notify_all();
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    poll(fds, 2, -1);
    if (fds[1].revents & POLLIN) return;
  }
}

std::vector<Recorder::Event> Recorder::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<Recorder::Event> Recorder::wait_for(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
  return events_;
}

std::vector<Recorder::Event> Recorder::received(std::size_t count) {
  const auto events = wait_for(count);
  if (events.size() < count)
    ADD_FAILURE() << "the window received " << events.size() << " of " << count << " events in "
                  << kArrivalBound.count() << " ms: " << describe(events);
  return after_quiet_period();
}

std::vector<Recorder::Event> Recorder::after_quiet_period() {
  quiet_window();
  std::lock_guard lock(mutex_);
  // Xlib reads what the server sent before the reply into its queue, where the loop's poll() would
  // not see it: taken from there at once.
  XSync(display_, False);
  drain_locked();
  return events_;
}

bool Recorder::wait_for_grabs(bool keyboard, bool pointer, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] { return keyboard_grabbed_ == keyboard && pointer_grabbed_ == pointer; });
}

void Recorder::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

std::string brief(const std::vector<Recorder::Event>& events) {
  std::ostringstream out;
  for (const auto& e : events) {
    if (out.tellp() > 0) out << ' ';
    out << (e.type == KeyPress || e.type == KeyRelease ? 'K' : 'B') << (e.type == KeyPress || e.type == ButtonPress ? '+' : '-')
        << e.code;
  }
  return out.str();
}

std::string describe(const std::vector<Recorder::Event>& events) { return "[" + brief(events) + "]"; }

namespace {
XDevice* open_device(Display* display, std::string_view name) {
  int count = 0;
  XDeviceInfo* devices = XListInputDevices(display, &count);
  XDevice* opened = nullptr;
  for (int i = 0; i < count && !opened; ++i)
    if (name == devices[i].name) opened = XOpenDevice(display, devices[i].id);
  XFreeDeviceList(devices);
  if (!opened) throw std::runtime_error("no device " + std::string(name));
  return opened;
}
}  // namespace

Physical::Physical(const char* display) {
  display_ = XOpenDisplay(display);
  if (!display_) throw std::runtime_error("physical: no display");
  keyboard_ = open_device(display_, "Xvfb keyboard");
  mouse_ = open_device(display_, "Xvfb mouse");
}

Physical::~Physical() {
  XCloseDevice(display_, keyboard_);
  XCloseDevice(display_, mouse_);
  XCloseDisplay(display_);
}

void Physical::key(unsigned keycode, bool press) {
  XTestFakeDeviceKeyEvent(display_, keyboard_, keycode, press, nullptr, 0, CurrentTime);
  XSync(display_, False);
}

void Physical::tap(unsigned keycode) {
  key(keycode, true);
  key(keycode, false);
}

void Physical::button(unsigned button, bool press) {
  XTestFakeDeviceButtonEvent(display_, mouse_, button, press, nullptr, 0, CurrentTime);
  XSync(display_, False);
}

void Physical::move(int dx, int dy) {
  int axes[2] = {dx, dy};
  XTestFakeDeviceMotionEvent(display_, mouse_, True, 0, axes, 2, CurrentTime);
  XSync(display_, False);
}

void Physical::sync() { XSync(display_, False); }

bool Physical::mouse_held() {
  int count = 0;
  XIDeviceInfo* info = XIQueryDevice(display_, static_cast<int>(mouse_->device_id), &count);
  const bool floating = count == 1 && info[0].use == XIFloatingSlave;
  XIFreeDeviceInfo(info);
  return floating;
}

OtherProgram::OtherProgram(const char* display) {
  display_ = XOpenDisplay(display);
  if (!display_) throw std::runtime_error("other program: no display");
}
OtherProgram::~OtherProgram() { XCloseDisplay(display_); }
void OtherProgram::key(unsigned keycode, bool press) {
  XTestFakeKeyEvent(display_, keycode, press, CurrentTime);
  XSync(display_, False);
}
void OtherProgram::button(unsigned button, bool press) {
  XTestFakeButtonEvent(display_, button, press, CurrentTime);
  XSync(display_, False);
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

}  // namespace qm::test
