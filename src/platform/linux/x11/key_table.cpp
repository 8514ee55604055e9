#include "platform/linux/x11/key_table.hpp"

#include <array>

namespace qm::platform::x11 {
namespace {

// Order matters where two rows share a key or a code: the first row wins in each direction, so the
// left and right modifiers come before the generic ones (which only send), and the main Enter before
// the keypad's (which only maps back).
constexpr std::array kRows = std::to_array<KeyRow>({
    // letters
    {0x41, 30, 'a'}, {0x42, 48, 'b'}, {0x43, 46, 'c'}, {0x44, 32, 'd'}, {0x45, 18, 'e'},
    {0x46, 33, 'f'}, {0x47, 34, 'g'}, {0x48, 35, 'h'}, {0x49, 23, 'i'}, {0x4A, 36, 'j'},
    {0x4B, 37, 'k'}, {0x4C, 38, 'l'}, {0x4D, 50, 'm'}, {0x4E, 49, 'n'}, {0x4F, 24, 'o'},
    {0x50, 25, 'p'}, {0x51, 16, 'q'}, {0x52, 19, 'r'}, {0x53, 31, 's'}, {0x54, 20, 't'},
    {0x55, 22, 'u'}, {0x56, 47, 'v'}, {0x57, 17, 'w'}, {0x58, 45, 'x'}, {0x59, 21, 'y'},
    {0x5A, 44, 'z'},
    // digits
    {0x30, 11, '0'}, {0x31, 2, '1'}, {0x32, 3, '2'}, {0x33, 4, '3'}, {0x34, 5, '4'},
    {0x35, 6, '5'}, {0x36, 7, '6'}, {0x37, 8, '7'}, {0x38, 9, '8'}, {0x39, 10, '9'},
    // punctuation (the OEM keys)
    {0xBA, 39, ';'}, {0xBB, 13, '='}, {0xBC, 51, ','}, {0xBD, 12, '-'}, {0xBE, 52, '.'},
    {0xBF, 53, '/'}, {0xC0, 41, '`'}, {0xDB, 26, '['}, {0xDC, 43, '\\'}, {0xDD, 27, ']'},
    {0xDE, 40, '\''}, {0xE2, 86, '<'},
    // editing and control
    {0x08, 14, 0}, {0x09, 15, 0}, {0x0D, 28, 0}, {0x13, 119, 0}, {0x14, 58, 0}, {0x1B, 1, 0},
    {0x20, 57, 0}, {0x2C, 99, 0}, {0x91, 70, 0}, {0x5D, 127, 0},
    // navigation
    {0x21, 104, 0}, {0x22, 109, 0}, {0x23, 107, 0}, {0x24, 102, 0}, {0x25, 105, 0},
    {0x26, 103, 0}, {0x27, 106, 0}, {0x28, 108, 0}, {0x2D, 110, 0}, {0x2E, 111, 0},
    // modifiers, left and right
    {0xA0, 42, 0}, {0xA1, 54, 0}, {0xA2, 29, 0}, {0xA3, 97, 0}, {0xA4, 56, 0}, {0xA5, 100, 0},
    {0x5B, 125, 0}, {0x5C, 126, 0},
    // generic modifiers: send the left key
    {0x10, 42, 0}, {0x11, 29, 0}, {0x12, 56, 0},
    // function keys
    {0x70, 59, 0}, {0x71, 60, 0}, {0x72, 61, 0}, {0x73, 62, 0}, {0x74, 63, 0}, {0x75, 64, 0},
    {0x76, 65, 0}, {0x77, 66, 0}, {0x78, 67, 0}, {0x79, 68, 0}, {0x7A, 87, 0}, {0x7B, 88, 0},
    {0x7C, 183, 0}, {0x7D, 184, 0}, {0x7E, 185, 0}, {0x7F, 186, 0}, {0x80, 187, 0}, {0x81, 188, 0},
    {0x82, 189, 0}, {0x83, 190, 0}, {0x84, 191, 0}, {0x85, 192, 0}, {0x86, 193, 0}, {0x87, 194, 0},
    // keypad
    {0x90, 69, 0}, {0x60, 82, 0}, {0x61, 79, 0}, {0x62, 80, 0}, {0x63, 81, 0}, {0x64, 75, 0},
    {0x65, 76, 0}, {0x66, 77, 0}, {0x67, 71, 0}, {0x68, 72, 0}, {0x69, 73, 0}, {0x6A, 55, 0},
    {0x6B, 78, 0}, {0x6D, 74, 0}, {0x6E, 83, 0}, {0x6F, 98, 0},
    {0x0D, 96, 0},  // keypad Enter: Windows reports it as Return with the extended flag
    // media
    {0xAD, 113, 0}, {0xAE, 114, 0}, {0xAF, 115, 0}, {0xB0, 163, 0}, {0xB1, 165, 0}, {0xB2, 166, 0},
    {0xB3, 164, 0},
});

// Physical keys whose scan code is not their evdev code. Scan codes 0x01-0x53 and 0x56-0x58 are.
struct ScanRow {
  std::uint32_t scan;
  std::uint32_t evdev;
};
constexpr std::array kScanRows = std::to_array<ScanRow>({
    {0x64, 183}, {0x65, 184}, {0x66, 185}, {0x67, 186}, {0x68, 187}, {0x69, 188},
    {0x6A, 189}, {0x6B, 190}, {0x6C, 191}, {0x6D, 192}, {0x6E, 193}, {0x76, 194},
    {0xE01C, 96}, {0xE01D, 97}, {0xE035, 98}, {0xE037, 99}, {0xE038, 100}, {0xE047, 102},
    {0xE048, 103}, {0xE049, 104}, {0xE04B, 105}, {0xE04D, 106}, {0xE04F, 107}, {0xE050, 108},
    {0xE051, 109}, {0xE052, 110}, {0xE053, 111}, {0xE05B, 125}, {0xE05C, 126}, {0xE05D, 127},
    {0xE11D, 119},
    {0xE020, 113}, {0xE02E, 114}, {0xE030, 115}, {0xE019, 163}, {0xE010, 165}, {0xE024, 166},
    {0xE022, 164},
});

constexpr bool scan_is_evdev(std::uint32_t code) { return (code >= 0x01 && code <= 0x53) || (code >= 0x56 && code <= 0x58); }

}  // namespace

std::span<const KeyRow> default_key_rows() { return kRows; }

std::optional<std::uint32_t> evdev_from_scan(std::uint32_t scan) {
  if (scan_is_evdev(scan)) return scan;
  for (const auto& row : kScanRows)
    if (row.scan == scan) return row.evdev;
  return std::nullopt;
}

std::optional<std::uint32_t> scan_from_evdev(std::uint32_t evdev) {
  if (scan_is_evdev(evdev)) return evdev;
  for (const auto& row : kScanRows)
    if (row.evdev == evdev) return row.scan;
  return std::nullopt;
}

KeyTable::KeyTable() {
  for (const auto& row : kRows) {
    vk_to_evdev_.try_emplace(row.vk, row.evdev);
    evdev_to_vk_.try_emplace(row.evdev, row.vk);
  }
}

void KeyTable::move_vk(std::uint32_t vk, std::uint32_t evdev) {
  auto old = vk_to_evdev_.find(vk);
  if (old != vk_to_evdev_.end()) {
    auto back = evdev_to_vk_.find(old->second);
    if (back != evdev_to_vk_.end() && back->second == vk) evdev_to_vk_.erase(back);
  }
  vk_to_evdev_[vk] = evdev;
  evdev_to_vk_[evdev] = vk;
}

std::optional<std::uint32_t> KeyTable::evdev_for_vk(std::uint32_t vk) const {
  auto it = vk_to_evdev_.find(vk);
  if (it == vk_to_evdev_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> KeyTable::vk_for_evdev(std::uint32_t evdev) const {
  auto it = evdev_to_vk_.find(evdev);
  if (it == evdev_to_vk_.end()) return std::nullopt;
  return it->second;
}

std::uint32_t KeyTable::scan_for_vk(std::uint32_t vk) const {
  auto evdev = evdev_for_vk(vk);
  if (!evdev) return 0;
  return scan_from_evdev(*evdev).value_or(0);
}

std::optional<std::uint32_t> KeyTable::evdev_for_record_scan(std::uint32_t wScan, bool extended_flag) {
  if (wScan == 0) return std::nullopt;
  std::uint32_t scan = wScan;
  if (extended_flag && (scan & 0xFF00) == 0) scan |= kScanPrefixExtended;
  if (auto evdev = evdev_from_scan(scan)) return evdev;
  if ((wScan & 0xFF00) == 0) return evdev_from_scan(wScan);
  return std::nullopt;
}

}  // namespace qm::platform::x11
