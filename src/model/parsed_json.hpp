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

  simdjson::dom::element root() const { return root_; }
  simdjson::dom::element value() const { return value_; }
  // Chooses the value readers take: an element of this same parsed text.
  void choose(simdjson::dom::element value) { value_ = value; }

 private:
  explicit ParsedJson(JsonParsers::Lease parser) : parser_(std::move(parser)) {}

  JsonParsers::Lease parser_;
  simdjson::dom::element root_;
  simdjson::dom::element value_;
};

// simdjson reads "-0" as the integer 0, where the readers refuse it or tell it apart: whether the
// text may hold that number, a "-0" where a value can begin (at the start, or after ":", "," or "["
// and white space). Inside a string this answers yes too, which only costs the parsed view's use.
bool may_hold_minus_zero(std::string_view text);

}  // namespace qm::model
