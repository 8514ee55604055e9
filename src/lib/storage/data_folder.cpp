#include "lib/storage/data_folder.hpp"

#include "config/app_identity.hpp"

namespace qm::core {

std::filesystem::path resolve_data_folder(platform::FilesPort& files) {
  auto root = files.user_data_root();
  if (root.empty()) return {};
  return root / std::filesystem::path(config::kIdentifier);
}

}  // namespace qm::core
