#pragma once
// An input port that watches nothing and sends nothing: the program runs on Linux with it when the
// X display offers no XInput 2.2 or XTest. Its hook loop never delivers an event; it ends only when
// asked to.
#include <condition_variable>
#include <mutex>

#include "platform/input_port.hpp"

namespace qm::platform::linux_port {

class NullInput final : public InputPort {
 public:
  void run_hooks(KeyboardHookProc keyboard, MouseHookProc mouse) override;
  bool stop_hooks() override;
  void send_keyboard(const KeyboardInput&) override {}
  void send_mouse(const MouseInput&) override {}
  std::uint32_t map_vk_to_scan(std::uint32_t) override { return 0; }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
};

}  // namespace qm::platform::linux_port
