#pragma once
// The low-level keyboard hook procedure: End stops every macro, an armed capture takes the next key,
// auto-repeat is dropped, and every real press and release goes to the dispatcher.
#include <cstdint>

#include "platform/input_port.hpp"

namespace qm::engine {

inline constexpr std::uint32_t kVkEscape = 0x1B;
inline constexpr std::uint32_t kVkEnd = 0x23;

platform::HookVerdict keyboard_hook_proc(std::int32_t nCode, std::uint64_t wParam,
                                         const platform::KeyboardHookRecord& record);

}  // namespace qm::engine
