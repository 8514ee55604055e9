#include "core/storage/json_store.hpp"

#include <string>

#include "core/storage/data_folder.hpp"

namespace qm::core {
namespace {

std::string describe(const platform::FileStatus& status, std::string_view subject) {
  std::string text = status.failure;
  if (!status.step.empty()) text += " (" + status.step + (subject.empty() ? "" : " ") + std::string(subject) + ")";
  return text;
}

}  // namespace

std::string save_error(std::string_view file_name, std::string_view reason) {
  return "could not save " + std::string(file_name) + ": " + std::string(reason);
}

std::optional<std::string> store_json_file(platform::FilesPort& files, const std::filesystem::path& folder,
                                           std::string_view base_name, std::string_view text) {
  const std::string temporary_name = std::string(base_name) + ".tmp";
  const std::string target_name = std::string(base_name) + ".json";
  const auto temporary = folder / temporary_name;
  const auto target = folder / target_name;
  if (auto held = files.held_reason(target)) return save_error(target_name, *held);
  if (auto made = files.create_folders(folder); !made.ok()) return save_error(target_name, describe(made, path_text(folder)));
  if (auto written = files.write_file_flushed(temporary, text); !written.ok())
    return save_error(target_name, describe(written, temporary_name));
  if (auto renamed = files.replace_file(temporary, target); !renamed.ok())
    return save_error(target_name, describe(renamed, temporary_name + " to " + target_name));
  return std::nullopt;
}

}  // namespace qm::core
