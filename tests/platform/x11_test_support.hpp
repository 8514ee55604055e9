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

// How long a test watches for what must not come. Proving an absence (no repeat, nothing beyond
// what was expected) can only be done by watching for a while: the window gives the port's threads,
// which answer events on their own (a relayed release, a snap click), time to send what they would.
inline constexpr std::chrono::milliseconds kQuietWindow{100};
// How long a test waits for what must come: a bound that only a fault reaches.
inline constexpr std::chrono::milliseconds kArrivalBound{5000};

// Waits out the quiet window: the one place the tests wait on time rather than on state.
void quiet_window();

// A full-screen window that has the focus and records every key and button event it receives, and
// whether another client holds the keyboard or the pointer (an active grab takes the focus, or the
// pointer, away from the window until it ends).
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

  // Everything so far.
  std::vector<Event> events();
  // Waits up to `timeout` for at least `count` events; returns what arrived.
  std::vector<Event> wait_for(std::size_t count, std::chrono::milliseconds timeout = kArrivalBound);
  // Waits for `count` events (a test failure saying how many came when they do not), then lets a
  // quiet period pass so that anything beyond them shows too; returns everything.
  std::vector<Event> received(std::size_t count);
  // Proves an absence: waits out the quiet window, then a round trip on the window's connection
  // brings in every event the server made before it. Returns everything so far.
  std::vector<Event> after_quiet_period();
  // Waits until another client holds the keyboard, and the pointer, as asked (true: held).
  bool wait_for_grabs(bool keyboard, bool pointer, std::chrono::milliseconds timeout = kArrivalBound);
  void clear();
  void focus();

 private:
  void loop();
  void drain_locked();
  Display* display_;
  Window window_;
  int wake_[2];
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Event> events_;
  bool keyboard_grabbed_ = false;
  bool pointer_grabbed_ = false;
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
  // Whether a client holds the mouse by a device grab: the server floats the device meanwhile.
  bool mouse_held();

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
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = kArrivalBound);

}  // namespace qm::test
