#include "lib/storage/json_store.hpp"

#include <string>

namespace qm::core {

void store_json_file(platform::FilesPort& files, const std::filesystem::path& folder, std::string_view base_name,
                     std::string_view text) {
  const auto temporary = folder / (std::string(base_name) + ".tmp");
  const auto target = folder / (std::string(base_name) + ".json");
  if (!files.write_file_flushed(temporary, text)) return;
  (void)files.replace_file(temporary, target);
}

}  // namespace qm::core
