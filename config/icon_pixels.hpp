#pragma once
// Turning an icon's colour and mask bitmaps, read as 32-bit rows top to bottom, into the window icon.
#include <cstdint>
#include <optional>
#include <vector>

#include "shell/application.hpp"

namespace qm::config {

// The large-icon size from the system metrics; a side of 0 or below becomes 32.
inline std::pair<int, int> icon_size_from_metrics(int cx, int cy) { return {cx > 0 ? cx : 32, cy > 0 ? cy : 32}; }

// `color` holds blue, green, red, alpha per pixel. When no pixel has any alpha the icon carries
// none: `mask` (same layout) decides, black meaning opaque. The result is red, green, blue, alpha.
shell::RgbaImage icon_to_rgba(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> color,
                              const std::vector<std::uint8_t>* mask);

}  // namespace qm::config
