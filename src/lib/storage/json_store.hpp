#pragma once
// Storing one JSON file safely: written whole under a temporary name, flushed, then renamed over
// the old file, so the old or the new content is there at every moment.
#include <filesystem>
#include <string_view>

#include "platform/files_port.hpp"

namespace qm::core {

// Stores `text` as <folder>/<base_name>.json through <folder>/<base_name>.tmp. Failures are dropped:
// the target then keeps its old content. The caller holds files.lock_file() of the target.
void store_json_file(platform::FilesPort& files, const std::filesystem::path& folder, std::string_view base_name,
                     std::string_view text);

}  // namespace qm::core
