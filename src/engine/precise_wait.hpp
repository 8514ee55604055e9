#pragma once
// Waits a number of milliseconds to well under a millisecond: sleeps in 1 ms steps while the end is
// far, spins for the last 2 ms. A run flag seen false cuts the wait short.
#include <atomic>
#include <cstdint>

#include "platform/clock_port.hpp"

namespace qm::engine {

void precise_wait(platform::ClockPort& clock, std::uint32_t ms, const std::atomic<bool>* run_flag = nullptr);

}  // namespace qm::engine
