#pragma once
// An input port that watches nothing and sends nothing: the program runs on Linux with it until
// the X11 input port is in place. Its hook loop never delivers an event and never ends.
#include "platform/input_port.hpp"

namespace qm::platform::linux_port {

class NullInputPort final : public InputPort {
 public:
  void run_hooks(KeyboardHookProc keyboard, MouseHookProc mouse) override;
  void send_keyboard(const KeyboardInput&) override {}
  void send_mouse(const MouseInput&) override {}
  std::uint32_t map_vk_to_scan(std::uint32_t) override { return 0; }
};

}  // namespace qm::platform::linux_port
