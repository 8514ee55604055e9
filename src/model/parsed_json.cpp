#include "model/parsed_json.hpp"

#include <algorithm>

namespace qm::model {

static_assert(kJsonPadding >= simdjson::SIMDJSON_PADDING, "the room a kept text leaves is what simdjson reads past its end");

JsonParsers::JsonParsers() = default;
JsonParsers::~JsonParsers() = default;

void JsonParsers::GiveBack::operator()(simdjson::dom::parser* parser) const {
  if (home) home->give_back(parser);
  else delete parser;
}

void JsonParsers::GiveBack::operator()(OnDemandParser* parser) const {
  if (home) home->give_back(parser);
  else delete parser;
}

JsonParsers::Lease JsonParsers::fresh() { return Lease(new simdjson::dom::parser, GiveBack{}); }
JsonParsers::OnDemandLease JsonParsers::fresh_on_demand() { return OnDemandLease(new OnDemandParser, GiveBack{}); }

JsonParsers::OnDemandLease JsonParsers::take_on_demand() {
  std::unique_ptr<OnDemandParser> parser;
  {
    std::lock_guard lock(mutex_);
    if (!idle_on_demand_.empty()) {
      parser = std::move(idle_on_demand_.back());
      idle_on_demand_.pop_back();
    }
  }
  if (!parser) parser = std::make_unique<OnDemandParser>();
  return OnDemandLease(parser.release(), GiveBack{this});
}

void JsonParsers::give_back(OnDemandParser* returned) {
  std::unique_ptr<OnDemandParser> parser(returned);
  if (parser->parser.capacity() > kLargestKept) return;
  std::lock_guard lock(mutex_);
  if (idle_on_demand_.size() < kKept) idle_on_demand_.push_back(std::move(parser));
}

JsonParsers::Lease JsonParsers::take() {
  std::unique_ptr<simdjson::dom::parser> parser;
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      parser = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!parser) parser = std::make_unique<simdjson::dom::parser>();
  return Lease(parser.release(), GiveBack{this});
}

void JsonParsers::give_back(simdjson::dom::parser* returned) {
  std::unique_ptr<simdjson::dom::parser> parser(returned);
  if (parser->capacity() > kLargestKept) return;
  std::lock_guard lock(mutex_);
  if (idle_.size() < kKept) idle_.push_back(std::move(parser));
  // Otherwise freed here, after the lock is let go.
}

bool may_hold_minus_zero(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (auto at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 1)) {
    std::size_t before = at;
    while (before > 0 && is_space(text[before - 1])) --before;
    if (before == 0) return true;
    const char c = text[before - 1];
    if (c == ':' || c == ',' || c == '[') return true;
  }
  return false;
}

std::unique_ptr<ParsedJson> ParsedJson::parse(std::string_view text, JsonParsers* parsers) {
  if (text.starts_with("\xEF\xBB\xBF")) return nullptr;
  auto lease = parsers ? parsers->take() : JsonParsers::fresh();
  std::unique_ptr<ParsedJson> parsed(new ParsedJson(std::move(lease)));
  if (parsed->parser_->parse(text.data(), text.size()).get(parsed->root_) != simdjson::SUCCESS) return nullptr;
  parsed->value_ = parsed->root_;
  return parsed;
}

std::unique_ptr<ParsedJson> ParsedJson::parse_kept(std::string_view text, JsonParsers* parsers) {
  if (text.starts_with("\xEF\xBB\xBF")) return nullptr;
  auto lease = parsers ? parsers->take() : JsonParsers::fresh();
  std::unique_ptr<ParsedJson> parsed(new ParsedJson(std::move(lease)));
  parsed->kept_ = simdjson::padded_string(text);
  if (parsed->kept_.data() == nullptr) return nullptr;  // no memory for the copy
  if (parsed->parser_->parse(parsed->kept_).get(parsed->root_) != simdjson::SUCCESS) return nullptr;
  parsed->value_ = parsed->root_;
  return parsed;
}

}  // namespace qm::model
