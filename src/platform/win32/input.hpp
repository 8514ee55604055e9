#pragma once
// The input port on Windows: the two low-level hooks with their message loop, SendInput, MapVirtualKeyW.
#include <atomic>
#include <cstdint>

#include "platform/input_port.hpp"

namespace qm::platform::win32 {

class Win32Input final : public InputPort {
 public:
  void run_hooks(KeyboardHookProc keyboard, MouseHookProc mouse) override;
  void send_keyboard(const KeyboardInput& input) override;
  void send_mouse(const MouseInput& input) override;
  std::uint32_t map_vk_to_scan(std::uint32_t vk) override;

  // True once run_hooks has asked for both hooks and both were granted.
  bool hooks_installed() const { return hooks_installed_.load(); }
  // The program never ends the loop; tests and drivers do.
  bool stop_hooks() override;

 private:
  std::atomic<bool> hooks_installed_{false};
  std::atomic<std::uint32_t> hook_thread_id_{0};
};

}  // namespace qm::platform::win32
