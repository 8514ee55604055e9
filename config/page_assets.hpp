#pragma once
// The page's files, made into a table by the build (see cmake/EmbedAssets.cmake).
#include "shell/application.hpp"

namespace qm::config {

shell::AssetTable embedded_page_assets();

}  // namespace qm::config
