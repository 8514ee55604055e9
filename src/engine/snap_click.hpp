#pragma once
// The snap-mouse click that replaces a left press made while the right button is held.
#include <array>

#include "platform/input_port.hpp"
#include "platform/platform.hpp"

namespace qm::engine {

// Right release, left press, and the left release that follows 25 ms later.
std::array<platform::MouseInput, 3> snap_click_records();

// The whole body of a snap-click thread; touches no engine state.
void snap_tap_click(const platform::Platform& platform);

}  // namespace qm::engine
