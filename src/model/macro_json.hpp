#pragma once
// The JSON form of the macro records: decoding from text, and encoding in the pretty (files) and
// compact (answers) layouts.
//
// Decoding accepts each record as an object (members by key, any order, other keys skipped, an
// optional member null or absent) or as an array of its fields in declared order. Numbers must be
// unsigned 32-bit integers written in digits only. Text must hold exactly one value: no byte-order
// mark, nothing after it (a NUL byte included), no key twice in a record. A rejection carries the
// reader's message with line and column, and never yields part of a list. The command arguments
// are read by the same reader (model/record_reader.hpp) straight from their text. A faster reader
// (model/fast_record_reader.hpp) goes first and answers only where it is sure of the same result.
#include <string>
#include <string_view>
#include <variant>

#include "model/json_text_writer.hpp"
#include "model/macro_model.hpp"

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

class JsonParsers;

// `parsers`, when given, lends the fast reader its parser (model/json_parsers.hpp).
Decoded<MacroList> decode_macro_list(std::string_view json_text, JsonParsers* parsers = nullptr);
Decoded<AppSettings> decode_settings(std::string_view json_text, JsonParsers* parsers = nullptr);
// The same from text followed by kJsonPadding bytes that may be read (model/json_parsers.hpp), as a
// buffer's spare capacity: the fast reader reads it where it lies, with no padded copy.
Decoded<MacroList> decode_macro_list_in_place(std::string_view json_text, JsonParsers* parsers = nullptr);
// The streaming reader that reads every text the fast reader leaves: every rejection and its
// message come from here, so what the decoders above answer always equals what these answer.
Decoded<MacroList> stream_decode_macro_list(std::string_view json_text);
Decoded<AppSettings> stream_decode_settings(std::string_view json_text);

// Records are always written as objects with every member, absent ones as null.
std::string encode_macro_list_pretty(const MacroList& list);
std::string encode_macro_list_compact(const MacroList& list);
std::string encode_settings_pretty(const AppSettings& settings);

// The same as values inside a larger text (an answer that holds the list and the settings).
void write_macro_list(JsonTextWriter& out, const MacroList& list);
// The length of the list's text in this layout, written where `depth` objects and arrays are open,
// as if no text in the list needed an escape: exact nearly always, never more than the text, and far
// quicker to work out than the exact length. The room to give a writer.
std::size_t macro_list_text_room(const MacroList& list, JsonLayout layout, std::size_t depth = 0);
void write_settings(JsonTextWriter& out, const AppSettings& settings);

}  // namespace qm::model
