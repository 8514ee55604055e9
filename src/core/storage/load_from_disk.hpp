#pragma once
// Reading the stored macro list and settings. Never fails: a missing file counts as absent, and a
// macro file that exists but does not load as a list is kept aside as "macros_corrupt.json" (or the
// next free "macros_corrupt-2.json", ...), or, where not even that can be done, left as it is and
// held so that no store replaces it.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "model/json_parsers.hpp"
#include "model/macro_model.hpp"
#include "platform/files_port.hpp"

namespace qm::core {

// The stored macro file that could be neither loaded nor kept aside, and why ("it cannot be read:
// permission denied (opening)").
struct KeptFile {
  std::filesystem::path file;
  std::string reason;
};

struct StoredState {
  model::MacroList macros;
  model::AppSettings settings;
  // Where the stored macro list was kept aside, when it could not be loaded at this load.
  std::optional<std::filesystem::path> corrupt_copy;
  // When it could not even be kept aside: every store of it is then refused until a later load.
  std::optional<KeptFile> kept_file;
};

// The name of the corrupt copy with this number: 1 is "macros_corrupt.json", 2 "macros_corrupt-2.json".
std::string corrupt_copy_name(int number);

// The caller holds files.lock_file() of "macros.json" in `folder`, so that no store replaces the
// file between its reading and its corrupt copy. `parsers`, when given, lends the reader its parser.
StoredState load_from_disk(platform::FilesPort& files, const std::filesystem::path& folder,
                           model::JsonParsers* parsers = nullptr);

}  // namespace qm::core
