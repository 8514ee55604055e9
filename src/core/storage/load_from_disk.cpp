#include "core/storage/load_from_disk.hpp"

#include <string>

#include "model/macro_json.hpp"
#include "core/storage/data_folder.hpp"
#include "model/utf8.hpp"

namespace qm::core {
namespace {

static_assert(platform::FilesPort::kReadRoom >= model::kJsonPadding,
              "the room the file's reader leaves is what the on-demand parser reads past a text's end");

// How many names a copy may take ("macros_corrupt.json", then "-2" to this) before it gives up.
constexpr int kCopyNames = 1000;

// The file's text, or nothing when it cannot be read or is not UTF-8.
std::optional<std::string> read_utf8(platform::FilesPort& files, const std::filesystem::path& file) {
  auto text = files.read_file(file);
  if (!text || !model::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

// The stored list, or nothing when the text is not a list by the file's rules.
std::optional<model::MacroList> decode_list(std::string& text, model::JsonParsers* parsers) {
  if (!model::is_valid_utf8(text)) return std::nullopt;
  // The file's reader leaves room past the text for the parser that reads it where it lies.
  auto decoded = text.capacity() - text.size() >= model::kJsonPadding
                     ? model::decode_macro_list_in_place(std::string_view(text), parsers)
                     : model::decode_macro_list(std::string_view(text), parsers);
  if (!decoded.ok()) return std::nullopt;
  return std::move(decoded.value());
}

// Keeps the macro file aside under the first corrupt-copy name that holds no other content: an
// earlier copy is never replaced, and one that holds these very bytes already is named again rather
// than copied once more at every start. The copy's path, or why no copy could be made.
std::variant<std::filesystem::path, std::string> keep_aside(platform::FilesPort& files,
                                                            const std::filesystem::path& folder,
                                                            std::string_view content) {
  const auto file = folder / kMacrosFile;
  for (int number = 1; number <= kCopyNames; ++number) {
    const auto name = corrupt_copy_name(number);
    const auto copy = folder / name;
    auto copied = files.copy_file_new(file, copy);
    if (copied.ok()) return copy;
    if (!copied.exists) return "it cannot be copied to " + name + ": " + copied.failure;
    if (auto earlier = files.read_file(copy); earlier && *earlier == content) return copy;
  }
  return "it cannot be copied: " + corrupt_copy_name(1) + " to " + corrupt_copy_name(kCopyNames) + " are all taken";
}

}  // namespace

std::string corrupt_copy_name(int number) {
  if (number <= 1) return std::string(kMacrosCorruptFile);
  return std::string(kMacrosCorruptBaseName) + "-" + std::to_string(number) + ".json";
}

StoredState load_from_disk(platform::FilesPort& files, const std::filesystem::path& folder,
                           model::JsonParsers* parsers) {
  StoredState stored;

  // A file that exists is never left to be replaced unseen: it loads as a list, or is kept aside
  // first, or else no store may replace it (FilesPort::hold_file) until a later load settles it.
  const auto macros_file = folder / kMacrosFile;
  platform::FileStatus read;
  std::string failure;
  if (auto text = files.read_file(macros_file, &read)) {
    if (auto list = decode_list(*text, parsers)) {
      stored.macros = std::move(*list);
    } else {
      auto kept = keep_aside(files, folder, *text);
      if (auto* copy = std::get_if<std::filesystem::path>(&kept)) stored.corrupt_copy = *copy;
      else failure = std::get<std::string>(kept);
    }
  } else if (!read.missing) {
    failure = "it cannot be read: " + read.failure + (read.step.empty() ? "" : " (" + read.step + ")");
  }
  if (failure.empty()) {
    files.release_file(macros_file);
  } else {
    files.hold_file(macros_file, "the stored file is left as it is until the program starts again, because " + failure);
    stored.kept_file = KeptFile{macros_file, failure};
  }

  if (auto text = read_utf8(files, folder / kSettingsFile)) {
    auto decoded = model::decode_settings(std::string_view(*text), parsers);
    if (decoded.ok()) stored.settings = decoded.value();
  }
  return stored;
}

}  // namespace qm::core
