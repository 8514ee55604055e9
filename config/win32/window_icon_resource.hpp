#pragma once
// The loader behind load_window_icon, for any module and resource: tests load their own icons.
#include <windows.h>

#include <optional>

#include "shell/application.hpp"

namespace qm::config {

std::optional<shell::RgbaImage> load_window_icon_resource(HMODULE module, int resource_id, int width, int height);

}  // namespace qm::config
