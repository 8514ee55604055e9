#pragma once
// Reading the stored macro list and settings. Never fails: what cannot be read counts as absent,
// and an unparsable macro file is kept aside as "macros_corrupt.json".
#include <filesystem>
#include <optional>

#include "model/json_parsers.hpp"
#include "model/macro_model.hpp"
#include "platform/files_port.hpp"

namespace qm::core {

struct StoredState {
  model::MacroList macros;
  model::AppSettings settings;
  // Where the stored macro list was kept aside, when it could not be read at this load.
  std::optional<std::filesystem::path> corrupt_copy;
};

// The caller holds files.lock_file() of "macros.json" in `folder`, so that no store replaces the
// file between its reading and its corrupt copy. `parsers`, when given, lends the reader its parser.
StoredState load_from_disk(platform::FilesPort& files, const std::filesystem::path& folder,
                           model::JsonParsers* parsers = nullptr);

}  // namespace qm::core
