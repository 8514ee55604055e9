#include "config/icon_pixels.hpp"

#include <algorithm>
#include <utility>

namespace qm::config {

shell::RgbaImage icon_to_rgba(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> color,
                              const std::vector<std::uint8_t>* mask) {
  bool any_alpha = false;
  for (std::size_t i = 3; i < color.size(); i += 4) any_alpha = any_alpha || color[i] != 0;
  if (!any_alpha && mask && mask->size() == color.size()) {
    for (std::size_t i = 0; i < color.size(); i += 4) {
      const bool black = (*mask)[i] == 0 && (*mask)[i + 1] == 0 && (*mask)[i + 2] == 0;
      color[i + 3] = black ? 255 : 0;
    }
  }
  for (std::size_t i = 0; i + 3 < color.size(); i += 4) std::swap(color[i], color[i + 2]);
  return shell::RgbaImage{width, height, std::move(color)};
}

}  // namespace qm::config
