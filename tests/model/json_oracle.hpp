#pragma once
// A second encoder for the tests: the library's own dump of a tree of the same value, against which
// the program's writer is checked byte for byte.
#include <string>

#include <nlohmann/json.hpp>

#include "model/macro_model.hpp"

namespace qm::model::oracle {

nlohmann::ordered_json to_json(const MacroDef& macro);
nlohmann::ordered_json to_json(const MacroList& list);
nlohmann::ordered_json to_json(const AppSettings& settings);

// Compact layout: no whitespace between tokens.
std::string encode_compact(const nlohmann::ordered_json& value);
// Pretty layout: two-space indent, line feeds, no final line feed; "[]" for an empty array.
std::string encode_pretty(const nlohmann::ordered_json& value);

}  // namespace qm::model::oracle
