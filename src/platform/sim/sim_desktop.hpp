#pragma once
// A simulated desktop for tests: one low-level hook chain run by a hook thread, outside input from
// "physical" devices or other programs, synthetic input that comes back through the hooks carrying
// the injected flag and its extra-information value, and a recorder of what applications receive.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/input_port.hpp"

namespace qm::platform::sim {

// LLKHF_UP: set on key releases that reach a keyboard hook.
inline constexpr std::uint32_t kLlkhfUp = 0x80;

// One input event as the hooks see it and, when passed on, as an application receives it.
struct DesktopInput {
  bool keyboard = true;
  std::uint32_t message = 0;
  KeyboardHookRecord key;  // when keyboard
  MouseHookRecord mouse;   // otherwise
};

// One record handed to the system's synthetic-input call, in the order of the calls.
struct SentInput {
  bool keyboard = true;
  KeyboardInput key;
  MouseInput mouse;
};

class SimDesktop final : public InputPort {
 public:
  using Timeout = std::chrono::milliseconds;
  static constexpr Timeout kWait{5000};

  SimDesktop();

  // The hook thread's body: installs both procedures, then calls them for each event in arrival
  // order until stop_hooks(). Events left in the queue then reach the applications unhooked.
  void run_hooks(KeyboardHookProc keyboard, MouseHookProc mouse) override;
  void send_keyboard(const KeyboardInput& input) override;
  void send_mouse(const MouseInput& input) override;
  std::uint32_t map_vk_to_scan(std::uint32_t vk) override;

  // Outside input, as a device or another program makes it. Without hooks it reaches the
  // applications at once.
  void key(std::uint32_t message, std::uint32_t vk, std::uint64_t extra_info = 0, std::uint32_t flags = 0);
  void mouse(std::uint32_t message, std::uint32_t mouse_data = 0, std::uint32_t flags = 0, std::uint64_t extra_info = 0);

  // Ends the hook loop, as a quit message to the hook thread would.
  bool stop_hooks() override;
  bool wait_hooks_installed(Timeout timeout = kWait);
  // True once run_hooks has returned; it touches nothing of the desktop afterwards.
  bool wait_hooks_removed(Timeout timeout = kWait);
  // True when no event is queued or inside a hook procedure.
  bool wait_idle(Timeout timeout = kWait);

  std::vector<DesktopInput> received() const;
  bool wait_received(std::size_t count, Timeout timeout = kWait);
  std::vector<SentInput> sent() const;
  bool wait_sent(std::size_t count, Timeout timeout = kWait);

  void set_scan_code(std::uint32_t vk, std::uint32_t scan);
  // Called on the sender's thread for every synthetic record, before it is queued. Set it before
  // any input flows.
  void set_send_observer(std::function<void(const SentInput&)> observer);

 private:
  void deliver(DesktopInput input);
  void deliver_locked(DesktopInput input);
  template <typename Pred>
  bool wait_until(Timeout timeout, Pred pred) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<DesktopInput> queue_;
  std::vector<DesktopInput> received_;
  std::vector<SentInput> sent_;
  KeyboardHookProc keyboard_proc_ = nullptr;
  MouseHookProc mouse_proc_ = nullptr;
  bool installed_ = false;
  bool removed_ = false;
  bool stop_ = false;
  bool busy_ = false;
  std::map<std::uint32_t, std::uint32_t> scan_of_vk_;
  std::map<std::pair<std::uint32_t, bool>, std::uint32_t> vk_of_scan_;
  std::function<void(const SentInput&)> send_observer_;
};

}  // namespace qm::platform::sim
