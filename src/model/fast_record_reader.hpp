#pragma once
// The fast way to read records: simdjson parses and validates the whole text, and the records are
// taken from its parsed view by the same field descriptions the streaming reader walks
// (model/record_table.hpp).
//
// It answers only where its answer is certainly the streaming reader's: well-formed text of the
// records' shapes whose numbers are plain digits within 32 bits, no key twice, every required
// member given. For anything else (whatever simdjson refuses, a byte-order mark, a NUL byte, a
// number it cannot tell apart from "-0", a wrong shape, text of more than 4 MB read with a fresh
// parser, whose fresh buffers cost more than they save) it answers nothing, and the caller reads
// the same text with the streaming reader, which gives the result or the exact message. So every
// rejection, and every message, still comes from one reader.
#include <optional>
#include <string_view>

#include "model/macro_model.hpp"

namespace qm::model {

class JsonParsers;
class ParsedJson;

// `parsers`, when given, lends the parser, whose memory then serves the next read too; texts up to
// the size such parsers are kept for are read here then (model/parsed_json.hpp).
std::optional<MacroList> fast_read_macro_list(std::string_view text, JsonParsers* parsers = nullptr);
std::optional<AppSettings> fast_read_settings(std::string_view text, JsonParsers* parsers = nullptr);

// Member `key` of an object text (a page call's arguments): a list of macros. Nothing also when
// the key is missing or given twice, or the text is no object.
std::optional<MacroList> fast_read_macro_list_member(std::string_view object_text, std::string_view key,
                                                     JsonParsers* parsers = nullptr);

// The same from text followed by kJsonPadding bytes that may be read (model/json_parsers.hpp; the
// spare capacity of a buffer, as the file reader leaves it): read where it lies, in one pass of
// simdjson's on-demand parser from its index straight into the records. It validates only what it
// reads, so it reads every value, members that are no field included.
std::optional<MacroList> fast_read_macro_list_in_place(std::string_view text, JsonParsers* parsers = nullptr);

// Member `key` from an object parsed already (a page call's arguments, parsed with the whole message):
// `object` holds it as its chosen value, and `object_text` is its text.
std::optional<MacroList> fast_read_macro_list_member(const ParsedJson& object, std::string_view object_text,
                                                     std::string_view key);

}  // namespace qm::model
