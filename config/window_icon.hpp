#pragma once
// The image the application's windows carry as their icon; nothing when it cannot be loaded.
#include <optional>

#include "shell/application.hpp"

namespace qm::config {

// Windows: the executable's icon group 32512 at the system's large-icon size. Linux: the page's
// logo from the asset table.
std::optional<shell::RgbaImage> load_window_icon(const shell::AssetTable& assets);

}  // namespace qm::config
