#include "lib/storage/load_from_disk.hpp"

#include "model/macro_json.hpp"
#include "lib/storage/data_folder.hpp"
#include "model/utf8.hpp"

namespace qm::core {
namespace {

static_assert(platform::FilesPort::kReadRoom >= model::kJsonPadding,
              "the room the file's reader leaves is what the on-demand parser reads past a text's end");

// The file's text, or nothing when it cannot be read or is not UTF-8.
std::optional<std::string> read_utf8(platform::FilesPort& files, const std::filesystem::path& file) {
  auto text = files.read_file(file);
  if (!text || !model::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

}  // namespace

StoredState load_from_disk(platform::FilesPort& files, const std::filesystem::path& folder,
                           model::JsonParsers* parsers) {
  StoredState stored;

  const auto macros_file = folder / kMacrosFile;
  if (auto text = read_utf8(files, macros_file)) {
    // The file's reader leaves room past the text for the parser that reads it where it lies.
    auto decoded = text->capacity() - text->size() >= model::kJsonPadding
                       ? model::decode_macro_list_in_place(std::string_view(*text), parsers)
                       : model::decode_macro_list(std::string_view(*text), parsers);
    if (decoded.ok())
      stored.macros = std::move(decoded.value());
    else if (const auto copy = folder / kMacrosCorruptFile; files.copy_file(macros_file, copy))
      stored.corrupt_copy = copy;
  }

  if (auto text = read_utf8(files, folder / kSettingsFile)) {
    auto decoded = model::decode_settings(std::string_view(*text), parsers);
    if (decoded.ok()) stored.settings = decoded.value();
  }
  return stored;
}

}  // namespace qm::core
