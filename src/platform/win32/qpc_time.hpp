#pragma once
// Performance-counter ticks to a duration, exact to the nanosecond for every tick count and
// frequency: whole seconds and the remainder are scaled separately, the remainder in 128 bits.
#include <chrono>
#include <cstdint>

namespace qm::platform::win32 {

inline std::chrono::nanoseconds qpc_ticks_to_duration(std::uint64_t ticks, std::uint64_t frequency) {
  __extension__ using wide = unsigned __int128;
  const std::uint64_t seconds = ticks / frequency;
  const std::uint64_t remainder = ticks % frequency;
  const auto nanos = static_cast<std::uint64_t>(static_cast<wide>(remainder) * 1'000'000'000u / frequency);
  return std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanos);
}

}  // namespace qm::platform::win32
