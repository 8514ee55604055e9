#pragma once
// Where the program keeps its files: the user's data folder joined with the application identifier.
#include <filesystem>
#include <string_view>

#include "platform/files_port.hpp"
#include "shell/shell.hpp"

namespace qm::app {

inline constexpr std::string_view MACROS_BASE_NAME = "macros";
inline constexpr std::string_view SETTINGS_BASE_NAME = "settings";
inline constexpr std::string_view MACROS_FILE = "macros.json";
inline constexpr std::string_view SETTINGS_FILE = "settings.json";
inline constexpr std::string_view MACROS_CORRUPT_FILE = "macros_corrupt.json";

// Asked anew on every call. The empty path when the system gives no data folder: the files are then
// named relative to the process's current folder.
std::filesystem::path resolve_data_folder(platform::FilesPort& files);
std::filesystem::path resolve_data_folder(const shell::AppHandle& app);

}  // namespace qm::app
