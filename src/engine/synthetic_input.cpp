#include "engine/synthetic_input.hpp"

#include <array>

#include "engine/engine_state.hpp"

namespace qm::engine {

namespace {

constexpr std::array<std::uint32_t, 14> kExtendedKeys = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
                                                         0x28, 0x2D, 0x2E, 0x6F, 0x90, 0xA3, 0xA5};

struct ButtonRow {
  std::uint32_t down;
  std::uint32_t up;
  std::uint32_t mouse_data;
};
// Indexed by button number - 1.
constexpr std::array<ButtonRow, 5> kButtonTable = {{
    {platform::kMouseeventfLeftDown, platform::kMouseeventfLeftUp, 0},
    {platform::kMouseeventfRightDown, platform::kMouseeventfRightUp, 0},
    {platform::kMouseeventfMiddleDown, platform::kMouseeventfMiddleUp, 0},
    {platform::kMouseeventfXDown, platform::kMouseeventfXUp, platform::kXButton1},
    {platform::kMouseeventfXDown, platform::kMouseeventfXUp, platform::kXButton2},
}};

}  // namespace

bool is_extended_key(std::uint32_t vk) {
  for (const auto key : kExtendedKeys)
    if (key == vk) return true;
  return false;
}

std::optional<platform::MouseInput> mouse_button_record(std::uint32_t button, Press press) {
  if (button < 1 || button > kButtonTable.size()) return std::nullopt;
  const ButtonRow& row = kButtonTable[button - 1];
  platform::MouseInput record;
  record.mouseData = row.mouse_data;
  record.dwFlags = press == Press::Down ? row.down : row.up;
  record.dwExtraInfo = kOwnInputTag;
  return record;
}

platform::KeyboardInput key_record(std::uint32_t vk, std::uint32_t scan_code, Press press) {
  platform::KeyboardInput record;
  record.wVk = 0;
  record.wScan = static_cast<std::uint16_t>(scan_code & 0xFFFF);
  record.dwFlags = platform::kKeyeventfScanCode;
  if (press == Press::Up) record.dwFlags |= platform::kKeyeventfKeyUp;
  if (is_extended_key(vk)) record.dwFlags |= platform::kKeyeventfExtendedKey;
  record.dwExtraInfo = kOwnInputTag;
  return record;
}

void send_key(platform::InputPort& input, std::uint32_t vk, Press press) {
  input.send_keyboard(key_record(vk, input.map_vk_to_scan(vk), press));
}

void send_mouse_button(platform::InputPort& input, std::uint32_t button, Press press) {
  if (const auto record = mouse_button_record(button, press)) input.send_mouse(*record);
}

}  // namespace qm::engine
