#include "platform/win32/qpc_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qm::platform::win32 {
namespace {

struct Case {
  std::uint64_t ticks;
  std::uint64_t frequency;
  std::int64_t expected_ns;
};

TEST(QpcTime, ScalesExactlyWithoutOverflow) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {0, 10'000'000, 0},
      {1, 10'000'000, 100},
      {9'999'999, 10'000'000, 999'999'900},
      {10'000'000, 10'000'000, 1'000'000'000},
      // A frequency that does not divide a second: truncated, never rounded up.
      {1, 3, 333'333'333},
      {2, 3, 666'666'666},
      {4, 3, 1'333'333'333},
      // A multi-gigahertz counter: the remainder times 10^9 no longer fits in 64 bits.
      {2'999'999'999ULL + 3'000'000'000ULL * 5, 3'000'000'000ULL, 5'999'999'999LL},
      // Years of uptime on a 10 MHz counter.
      {10'000'000ULL * 86'400 * 365 * 50 + 7, 10'000'000, 1'576'800'000'000'000'700LL},
      // The largest tick count at 1 GHz and above: whole seconds dominate, no wrap.
      {max, max, 1'000'000'000},
      {max - 1, max, 999'999'999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qpc_ticks_to_duration(c.ticks, c.frequency).count(), c.expected_ns)
        << "ticks " << c.ticks << " at " << c.frequency << " Hz";
  }
}

}  // namespace
}  // namespace qm::platform::win32
