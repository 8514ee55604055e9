#pragma once
// A JSON text as simdjson parsed it: whole (its DOM), or indexed and read on demand, kept so that
// it is indexed once and read where it is needed (a page call's message: the shell reads its
// envelope, the command its arguments).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "model/json_parsers.hpp"
#include "model/macro_model.hpp"

namespace qm::model {

// One text's parsed view and the parser that holds it.
class ParsedJson {
 public:
  // Nothing when simdjson refuses the text, or when it starts with a byte-order mark (which simdjson
  // never skips, and which no reader takes). The parser comes from `parsers` when given; the text
  // may go once this returns.
  static std::unique_ptr<ParsedJson> parse(std::string_view text, JsonParsers* parsers = nullptr);

  simdjson::dom::element root() const { return root_; }

 private:
  explicit ParsedJson(JsonParsers::Lease parser) : parser_(std::move(parser)) {}

  JsonParsers::Lease parser_;
  simdjson::dom::element root_;
};

// simdjson's on-demand parser, as JsonParsers keeps it.
struct OnDemandParser {
  simdjson::ondemand::parser parser;
};

// A text with simdjson's index of it (the on-demand parser's first stage), kept so that the text is
// indexed once and read from its start as often as needed: a page call's message, whose envelope
// the shell reads and whose arguments the command reads. The text is held here and read where it
// lies.
class IndexedJson {
 public:
  // Takes the text over and indexes it: in place when it keeps kJsonPadding bytes of spare
  // capacity beyond its end, else once that room is made (one copy). ok() tells whether simdjson
  // took it. The parser comes from `parsers` when given, and goes back when this goes.
  static std::unique_ptr<IndexedJson> index(std::string text, JsonParsers* parsers = nullptr);

  bool ok() const { return ok_; }
  // The document from its start, without indexing the text again but after a reading that met an
  // error, which leaves the document unable to go back. Only when ok().
  simdjson::ondemand::document& rewound();
  std::string_view text() const { return text_; }
  // Gives the text back to a reader that no longer reads the index.
  std::string take_text() { return std::move(text_); }

  // The part of the text a reader takes (a page call's argument object), chosen by whoever read
  // the rest; empty until chosen.
  std::string_view value_text() const { return value_text_; }
  void choose(std::string_view value_text) { value_text_ = value_text; }

  // A list read from the chosen part in the same pass as the rest (a "save_macros" call's), for
  // its reader to take once; nothing where none was read.
  void keep_list(MacroList list) { list_ = std::move(list); }
  std::optional<MacroList> take_list() {
    std::optional<MacroList> list = std::move(list_);
    list_.reset();
    return list;
  }

 private:
  explicit IndexedJson(JsonParsers::OnDemandLease parser) : parser_(std::move(parser)) {}

  JsonParsers::OnDemandLease parser_;
  std::string text_;
  simdjson::ondemand::document document_;
  std::string_view value_text_;
  std::optional<MacroList> list_;
  bool ok_ = false;
};

// Member `key` of the object `object` stands on, a list of macros, read by the fast reader's rules
// (model/fast_record_reader.hpp) through to the object's end, every other member read whole: the
// iteration then stands past the object. Nothing where the fast reader cannot decide; the iteration
// is then left wherever it stopped, and the text must be read again from its start.
std::optional<MacroList> read_macro_list_member(simdjson::ondemand::value& object, std::string_view key);

// simdjson reads "-0" as the integer 0, where the readers refuse it or tell it apart: whether the
// text may hold that number, a "-0" where a value can begin (at the start, or after ":", "," or "["
// and white space). Inside a string this answers yes too, which only costs the parsed view's use.
bool may_hold_minus_zero(std::string_view text);

}  // namespace qm::model
