#pragma once
// The clicks-per-second meter: every 50 ms while the HUD is shown, takes the presses counted since
// the last sample and reports the sums of the last 20 samples as "cps".
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine_state.hpp"

namespace qm::engine {

// The payload of "cps".
struct CpsPayload {
  std::uint32_t l = 0;
  std::uint32_t r = 0;
  bool operator==(const CpsPayload&) const = default;
};
std::string to_compact_json(const CpsPayload& payload);

// The last 20 samples of each button. Showing or hiding the HUD leaves them as they are.
class CpsRings {
 public:
  static constexpr std::size_t kSlots = 20;
  // Stores one sample of each button and returns both sums (wrapping at 2^32).
  CpsPayload add_sample(std::uint32_t left, std::uint32_t right);

 private:
  std::array<std::uint32_t, kSlots> left_{};
  std::array<std::uint32_t, kSlots> right_{};
  std::size_t index_ = 0;
};

inline constexpr std::chrono::milliseconds kCpsPeriod{50};

// The meter thread's body; never returns in the product.
void run_cps_meter(std::shared_ptr<EngineState> state);

}  // namespace qm::engine
