#pragma once
// A JSON text as simdjson parsed it, kept so that it is parsed once and read where it is needed (a
// page call's message: the shell parses it, the command reads its argument).
#include <memory>
#include <string_view>

#include <simdjson.h>

#include "model/json_parsers.hpp"

namespace qm::model {

// One text's parsed view and the parser that holds it, with the value a reader takes from it: the
// whole text, or a part of it chosen by whoever parsed it.
class ParsedJson {
 public:
  // Nothing when simdjson refuses the text, or when it starts with a byte-order mark (which simdjson
  // never skips, and which no reader takes). The parser comes from `parsers` when given; the text
  // may go once this returns.
  static std::unique_ptr<ParsedJson> parse(std::string_view text, JsonParsers* parsers = nullptr);
  // The same, but the text is copied once into a buffer with simdjson's padding that this keeps:
  // simdjson then reads it where it lies rather than copying it again, and a reader may take the
  // chosen value's text from kept_text() for as long as this lives, with no copy of its own.
  static std::unique_ptr<ParsedJson> parse_kept(std::string_view text, JsonParsers* parsers = nullptr);

  simdjson::dom::element root() const { return root_; }
  simdjson::dom::element value() const { return value_; }
  // Chooses the value readers take: an element of this same parsed text.
  void choose(simdjson::dom::element value) { value_ = value; }
  // With the chosen value's text, a part of kept_text().
  void choose(simdjson::dom::element value, std::string_view text) {
    value_ = value;
    value_text_ = text;
  }
  // The whole text as kept by parse_kept; empty after parse.
  std::string_view kept_text() const { return std::string_view(kept_.data(), kept_.size()); }
  // The chosen value's text, where it was chosen with it; empty otherwise.
  std::string_view value_text() const { return value_text_; }

 private:
  explicit ParsedJson(JsonParsers::Lease parser) : parser_(std::move(parser)) {}

  JsonParsers::Lease parser_;
  simdjson::padded_string kept_;
  std::string_view value_text_;
  simdjson::dom::element root_;
  simdjson::dom::element value_;
};

// simdjson's on-demand parser, as JsonParsers keeps it.
struct OnDemandParser {
  simdjson::ondemand::parser parser;
};

// simdjson reads "-0" as the integer 0, where the readers refuse it or tell it apart: whether the
// text may hold that number, a "-0" where a value can begin (at the start, or after ":", "," or "["
// and white space). Inside a string this answers yes too, which only costs the parsed view's use.
bool may_hold_minus_zero(std::string_view text);

}  // namespace qm::model
