#include "engine/snap_click.hpp"

#include "engine/engine_state.hpp"
#include "engine/precise_wait.hpp"

namespace qm::engine {

std::array<platform::MouseInput, 3> snap_click_records() {
  std::array<platform::MouseInput, 3> records{};
  records[0].dwFlags = platform::kMouseeventfRightUp;
  records[1].dwFlags = platform::kMouseeventfLeftDown;
  records[2].dwFlags = platform::kMouseeventfLeftUp;
  for (auto& record : records) record.dwExtraInfo = kOwnInputTag;
  return records;
}

void snap_tap_click(const platform::Platform& platform) {
  const auto records = snap_click_records();
  platform.input->send_mouse(records[0]);
  platform.input->send_mouse(records[1]);
  // Nothing cuts these 25 ms short: the left button must not stay down.
  precise_wait(*platform.clock, 25);
  platform.input->send_mouse(records[2]);
}

}  // namespace qm::engine
