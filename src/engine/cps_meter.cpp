#include "engine/cps_meter.hpp"

#include "model/event_payloads.hpp"

namespace qm::engine {

std::string to_compact_json(const CpsPayload& payload) {
  return model::cps_payload(payload.l, payload.r);
}

CpsPayload CpsRings::add_sample(std::uint32_t left, std::uint32_t right) {
  left_[index_] = left;
  right_[index_] = right;
  index_ = (index_ + 1) % kSlots;
  CpsPayload sums;
  for (std::size_t i = 0; i < kSlots; ++i) {
    sums.l += left_[i];
    sums.r += right_[i];
  }
  return sums;
}

void run_cps_meter(std::shared_ptr<EngineState> state) {
  platform::ClockPort& clock = *state->app.platform().clock;
  CpsRings rings;
  for (;;) {
    clock.sleep_for(kCpsPeriod);
    // While hidden the counters keep growing; the first sample after showing takes all of it.
    if (!state->hud_shown.load()) continue;
    const std::uint32_t left = state->left_clicks->exchange(0);
    const std::uint32_t right = state->right_clicks->exchange(0);
    (void)state->app.shell().emit("cps", to_compact_json(rings.add_sample(left, right)));
  }
}

}  // namespace qm::engine
