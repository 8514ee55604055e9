#pragma once
// Storing one JSON file safely: written whole under a temporary name, flushed, then renamed over
// the old file, so the old or the new content is there at every moment.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files_port.hpp"

namespace qm::core {

// Stores `text` as <folder>/<base_name>.json through <folder>/<base_name>.tmp, creating the folder
// first. Nothing when the file is stored; otherwise the error for the user, naming the file, the
// system's reason and the step that failed ("could not save macros.json: permission denied
// (creating macros.tmp)"): the target then keeps its old content. A file the port holds
// (FilesPort::hold_file) is not touched at all. The caller holds files.lock_file() of the target.
std::optional<std::string> store_json_file(platform::FilesPort& files, const std::filesystem::path& folder,
                                           std::string_view base_name, std::string_view text);

// The error for the user when a file cannot be stored: "could not save <file>: <reason>".
std::string save_error(std::string_view file_name, std::string_view reason);

}  // namespace qm::core
