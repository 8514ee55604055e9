#pragma once
// The fixed description of the application that the program carries: identity, the window "main",
// the pages' grants, the package information, the window icon and the page files.
#include <optional>
#include <string_view>

#include "shell/application.hpp"

namespace qm::config {

shell::WindowOptions main_window_options();

// The grants of built-in shell commands: both windows may make the read-only window queries.
std::vector<shell::Grant> page_grants();

shell::PackagedConfig build_generated_context(shell::AssetTable assets);

}  // namespace qm::config
