#pragma once
// Virtual-key codes, set-1 scan codes and Linux input (evdev) key codes, which X key codes are
// offset by 8 from. Pure data: the X side adjusts the layout-dependent part against the server's
// key map at start (keymap_check.hpp).
//
// Scan codes here carry their prefix in the high byte (0xE0 for extended keys, 0xE1 for Pause), as
// Windows' MAPVK_VK_TO_VSC_EX gives them, so that a scan code alone names one physical key. The
// engine also sets the extended flag for the keys it knows are extended; both ways lead to the same key.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

namespace qm::platform::x11 {

inline constexpr std::uint32_t kScanPrefixExtended = 0xE000;

// One key of the table: its virtual-key code, its physical key, and the X key symbol (at the first
// level of the first group) that a US layout puts on that key, 0 when the symbol is not
// layout-dependent enough to look up.
struct KeyRow {
  std::uint32_t vk;
  std::uint32_t evdev;
  std::uint32_t keysym;
};

// The fixed rows, US layout.
std::span<const KeyRow> default_key_rows();

// Physical keys: set-1 scan code (with prefix) <-> evdev code. Independent of the layout.
std::optional<std::uint32_t> evdev_from_scan(std::uint32_t scan_with_prefix);
std::optional<std::uint32_t> scan_from_evdev(std::uint32_t evdev);

// The virtual-key code <-> physical key relation in force: the fixed rows, with the keys of
// layout-dependent symbols moved to where the server's key map puts them.
class KeyTable {
 public:
  KeyTable();  // the fixed rows

  // Points vk at another physical key (the server's key map has its symbol there).
  void move_vk(std::uint32_t vk, std::uint32_t evdev);

  std::optional<std::uint32_t> evdev_for_vk(std::uint32_t vk) const;
  std::optional<std::uint32_t> vk_for_evdev(std::uint32_t evdev) const;

  // What MapVirtualKeyW gives: the scan code of vk's key, with its prefix; 0 for none.
  std::uint32_t scan_for_vk(std::uint32_t vk) const;

  // The key a synthetic keyboard record names by scan code. A prefixed scan code that names no key
  // falls back to the plain one, since Windows also takes NumLock with the extended flag.
  static std::optional<std::uint32_t> evdev_for_record_scan(std::uint32_t wScan, bool extended_flag);

 private:
  std::unordered_map<std::uint32_t, std::uint32_t> vk_to_evdev_;
  std::unordered_map<std::uint32_t, std::uint32_t> evdev_to_vk_;
};

}  // namespace qm::platform::x11
