#pragma once
// Turning an entry of the asset table into what a page receives: its decompressed bytes and the
// media type the web view needs to run or show it.
#include <optional>
#include <string>
#include <string_view>

#include "shell/application.hpp"

namespace qm::shell {

// The entry's whole file; nothing when its brotli stream is broken or cut short.
std::optional<std::string> decompress_asset(const AssetTable::Entry& entry);

// The media type of a page file by its name's ending. Module scripts are refused by the web view
// unless they come as JavaScript.
std::string_view media_type_for(std::string_view path);

}  // namespace qm::shell
