#pragma once
// The JSON form of the macro records: decoding from text or from a parsed value, and encoding in
// the pretty (files) and compact (answers, event payloads) layouts.
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "lib/model/macro_model.hpp"

namespace qm::model {

// A decoded value or the reader's message (with line and column when read from text).
template <typename T>
struct Decoded {
  std::variant<T, std::string> result;
  bool ok() const { return result.index() == 0; }
  const T& value() const { return std::get<0>(result); }
  T& value() { return std::get<0>(result); }
  const std::string& error() const { return std::get<1>(result); }
};

Decoded<MacroList> decode_macro_list(std::string_view json_text);
Decoded<MacroList> decode_macro_list(const nlohmann::json& value);
Decoded<AppSettings> decode_settings(std::string_view json_text);

std::string encode_macro_list_pretty(const MacroList& list);
std::string encode_settings_pretty(const AppSettings& settings);

nlohmann::ordered_json to_json(const MacroDef& macro);
nlohmann::ordered_json to_json(const MacroList& list);
nlohmann::ordered_json to_json(const AppSettings& settings);

// Compact layout: no whitespace between tokens.
std::string encode_compact(const nlohmann::ordered_json& value);
// Pretty layout: two-space indent, line feeds, no final line feed; "[]" for an empty array.
std::string encode_pretty(const nlohmann::ordered_json& value);

}  // namespace qm::model
