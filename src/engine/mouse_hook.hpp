#pragma once
// The low-level mouse hook procedure: counts clicks, answers an armed capture with a button, keeps
// track of the right button, performs the snap-mouse substitution, and hands the user's button
// presses and releases to the dispatcher.
#include <cstdint>

#include "platform/input_port.hpp"

namespace qm::engine {

// The button a hook message is about: 1 left, 2 right, 3 middle, 4 X1, 5 X2; 0 for a message
// without a button (moves, wheels, double clicks).
struct MouseButtonEvent {
  std::uint32_t button = 0;
  bool press = false;
  bool operator==(const MouseButtonEvent&) const = default;
};
MouseButtonEvent classify_mouse_message(std::uint64_t message, std::uint32_t mouse_data);

platform::HookVerdict mouse_hook_proc(std::int32_t nCode, std::uint64_t wParam, const platform::MouseHookRecord& record);

}  // namespace qm::engine
