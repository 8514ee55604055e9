#pragma once
// Where the program keeps its files: the user's data folder joined with the application identifier.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files_port.hpp"

namespace qm::core {

inline constexpr std::string_view kMacrosBaseName = "macros";
inline constexpr std::string_view kSettingsBaseName = "settings";
inline constexpr std::string_view kMacrosFile = "macros.json";
inline constexpr std::string_view kSettingsFile = "settings.json";
inline constexpr std::string_view kMacrosCorruptFile = "macros_corrupt.json";
inline constexpr std::string_view kMacrosCorruptBaseName = "macros_corrupt";

// A path as UTF-8 text, as the user is shown it.
std::string path_text(const std::filesystem::path& path);

// Asked anew on every call. The empty path when the system gives no data folder: the files are then
// named relative to the process's current folder.
std::filesystem::path resolve_data_folder(platform::FilesPort& files);

}  // namespace qm::core
