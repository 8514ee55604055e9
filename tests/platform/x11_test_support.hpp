#pragma once
// A small X desktop for the port's tests: an application window that records what it receives,
// physical devices played through the server's own (Xvfb) keyboard and mouse, and another program
// that sends synthetic input of its own.
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

// The display the X11 tests run on, or null (the tests then skip).
const char* test_display();

// A full-screen window that has the focus and records every key and button event it receives.
class Recorder {
 public:
  struct Event {
    int type;          // KeyPress, KeyRelease, ButtonPress, ButtonRelease
    unsigned code;     // key code or button
    unsigned state;    // the modifier and button mask before the event
    std::chrono::steady_clock::time_point at;
  };

  explicit Recorder(const char* display);
  ~Recorder();

  // Waits up to `timeout` for at least `count` events; returns what arrived.
  std::vector<Event> wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // Lets the input of a short while arrive, then returns everything so far.
  std::vector<Event> settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
  void clear();
  void focus();

 private:
  void loop();
  Display* display_;
  Window window_;
  int wake_[2];
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Event> events_;
  std::thread thread_;
};

std::string describe(const std::vector<Recorder::Event>& events);
// "K+38 K-38 B+1 B-1": the events as short text, for comparing with the expected order.
std::string brief(const std::vector<Recorder::Event>& events);

// The user's hands: the Xvfb keyboard and mouse, driven through XTest with a chosen device.
class Physical {
 public:
  explicit Physical(const char* display);
  ~Physical();
  void key(unsigned keycode, bool press);
  void tap(unsigned keycode);
  void button(unsigned button, bool press);
  void move(int dx, int dy);
  void sync();

 private:
  Display* display_;
  XDevice* keyboard_ = nullptr;
  XDevice* mouse_ = nullptr;
};

// Another program sending synthetic input through the core XTest devices.
class OtherProgram {
 public:
  explicit OtherProgram(const char* display);
  ~OtherProgram();
  void key(unsigned keycode, bool press);
  void button(unsigned button, bool press);

 private:
  Display* display_;
};

// Polls `done` until it holds or `timeout` passes.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

}  // namespace qm::test
