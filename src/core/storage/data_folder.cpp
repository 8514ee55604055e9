#include "core/storage/data_folder.hpp"

#include "config/app_identity.hpp"

namespace qm::core {

std::string path_text(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::filesystem::path resolve_data_folder(platform::FilesPort& files) {
  auto root = files.user_data_root();
  if (root.empty()) return {};
  return root / std::filesystem::path(config::kIdentifier);
}

}  // namespace qm::core
