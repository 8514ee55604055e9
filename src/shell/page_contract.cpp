#include "shell/page_contract.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <simdjson.h>

#include "model/parsed_json.hpp"

namespace qm::shell {
namespace {

// A JavaScript string literal: JSON with every non-ASCII character escaped, so that line and
// paragraph separators and any other text stay inside the literal.
std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool is_window_query(std::string_view name) {
  return std::find(kWindowQueries.begin(), kWindowQueries.end(), name) != kWindowQueries.end();
}

std::string page_prelude_script(std::string_view label, std::string_view send, std::string_view after) {
  std::string script = R"JS((function () {
  if (window.__QM_SHELL__) return;
  const send = )JS";
  script += send;
  script += R"JS(;
  const shell = {
    label: )JS";
  script += js_string(label);
  script += R"JS(,
    invoke(cmd, argsJson) {
      if (typeof send !== "function") return Promise.reject("the shell is not reachable");
      // The argument object goes in as it is, not as a string: the shell then reads it once.
      const message = '{"cmd":' + JSON.stringify(String(cmd)) + ',"args":' + (argsJson === undefined ? "{}" : String(argsJson)) + "}";
      // A channel that throws at once fails the call like one that rejects.
      return new Promise((resolve) => resolve(send(message))).then(
        (answer) => String(answer),
        (error) => { throw error instanceof Error ? error.message : String(error); });
    },
  };
  Object.defineProperty(window, "__QM_SHELL__", { value: shell, enumerable: false, configurable: false, writable: false });
)JS";
  script += after;
  script += "\n})();\n";
  return script;
}

std::string drag_region_script(std::string_view start_move) {
  std::string script = R"JS(  // The nearest marked ancestor decides, so a control inside the region keeps its clicks.
  window.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    const marked = e.target.closest(".drag-region, .no-drag");
    if (marked && marked.classList.contains("drag-region")) { )JS";
  script += start_move;
  script += R"JS( }
  }, true);
)JS";
  return script;
}

std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  return "(function(s){if(s&&typeof s.dispatch===\"function\")s.dispatch(" + js_string(event) + "," +
         js_string(payload_json) + ");})(window.__QM_SHELL__);";
}

namespace {

namespace od = simdjson::ondemand;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view without_trailing_space(std::string_view text) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Whether a value the shell does not read is well-formed JSON all the same, by the rules the
// commands read their arguments with. The streaming view skips such values without reading them,
// so their text is checked on its own; they are rare and small.
bool well_formed(od::value& value) {
  std::string_view text;
  od::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return false;
  if (type == od::json_type::object) {
    od::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS || object.raw_json().get(text) != simdjson::SUCCESS)
      return false;
  } else if (type == od::json_type::array) {
    od::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS || array.raw_json().get(text) != simdjson::SUCCESS)
      return false;
  } else {
    text = value.raw_json_token();
  }
  return nlohmann::json::accept(text);
}

// The call's number when it is written as digits alone (an unsigned integer); nothing otherwise.
std::optional<std::uint64_t> call_number(od::value& value, bool& well_formed_value) {
  const std::string_view token = without_trailing_space(value.raw_json_token());
  const bool digits = !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
  if (std::uint64_t number = 0; digits && value.get_uint64().get(number) == simdjson::SUCCESS) return number;
  well_formed_value = well_formed(value);
  return std::nullopt;
}

struct Envelope {
  bool read = false;  // one well-formed object, nothing after it
  bool has_name = false;
  bool has_args = false;
  bool args_not_object = false;
  std::string name;
  std::string_view args;  // inside the message
  std::optional<std::uint64_t> id;
};

// Reads the members of the message that the shell needs, in one pass, and takes the argument
// object's text as it stands in the message: the command reads it, once.
Envelope read_envelope(std::string_view message) {
  Envelope envelope;
  const simdjson::padded_string padded(message);
  od::parser parser;
  od::document document;
  od::object root;
  if (parser.iterate(padded).get(document) != simdjson::SUCCESS) return envelope;
  if (document.get_object().get(root) != simdjson::SUCCESS) return envelope;
  for (auto member : root) {
    std::string_view key;
    od::value value;
    if (member.unescaped_key().get(key) != simdjson::SUCCESS) return envelope;
    if (member.value().get(value) != simdjson::SUCCESS) return envelope;
    // A key given twice counts with its last value, as a parsed object would hold it.
    if (key == "cmd") {
      std::string_view name;
      envelope.has_name = value.get_string().get(name) == simdjson::SUCCESS;
      if (envelope.has_name) envelope.name = std::string(name);
      else if (!well_formed(value)) return envelope;
    } else if (key == "args") {
      od::object args;
      std::string_view text;
      envelope.has_args = true;
      envelope.args_not_object = value.get_object().get(args) != simdjson::SUCCESS;
      if (envelope.args_not_object) {
        if (!well_formed(value)) return envelope;
      } else if (args.raw_json().get(text) != simdjson::SUCCESS) {
        return envelope;
      } else {
        const auto offset = reinterpret_cast<const char*>(text.data()) - padded.data();
        envelope.args = without_trailing_space(message.substr(static_cast<std::size_t>(offset), text.size()));
      }
    } else if (key == "id") {
      bool fine = true;
      envelope.id = call_number(value, fine);
      if (!fine) return envelope;
    } else if (!well_formed(value)) {
      return envelope;
    }
  }
  // Past the object's end there must be nothing but white space.
  envelope.read = document.current_location().error() == simdjson::OUT_OF_BOUNDS;
  return envelope;
}

namespace dom = simdjson::dom;

// From `at`, past white space. The walks below run over text that simdjson has found well-formed.
std::size_t past_space(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

// From the opening quote of a string, past its closing one.
std::size_t past_string(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') ++at;
    else if (text[at] == '"') return at + 1;
  }
  return std::string_view::npos;
}

// From the first byte of a value, past its last.
std::size_t past_value(std::string_view text, std::size_t at) {
  std::size_t depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      at = past_string(text, at);
      if (depth == 0 || at == std::string_view::npos) return at;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return at;  // the end of a scalar
      if (--depth == 0) return at + 1;
    } else if (depth == 0 && (c == ',' || is_space(c))) {
      return at;
    }
    ++at;
  }
  return depth == 0 ? at : std::string_view::npos;
}

// Where the value of the object's member number `index` begins.
std::size_t member_value_offset(std::string_view text, std::size_t index) {
  std::size_t at = past_space(text, 0);
  if (at >= text.size() || text[at] != '{') return std::string_view::npos;
  ++at;
  for (std::size_t member = 0;; ++member) {
    at = past_space(text, at);
    if (at >= text.size() || text[at] != '"') return std::string_view::npos;
    at = past_space(text, past_string(text, at));
    if (at >= text.size() || text[at] != ':') return std::string_view::npos;
    at = past_space(text, at + 1);
    if (member == index) return at;
    at = past_space(text, past_value(text, at));
    if (at >= text.size() || text[at] != ',') return std::string_view::npos;
    ++at;
  }
}

// The message parsed whole by simdjson, which also checks that it is well-formed. Where that view
// alone cannot say what the streaming pass would answer, or finds a refusal, nothing: the message
// is then read by the streaming pass, which words every refusal.
std::optional<PageCall> read_parsed(std::string_view message, model::JsonParsers* parsers) {
  std::unique_ptr<model::ParsedJson> parsed = model::ParsedJson::parse_kept(message, parsers);
  if (!parsed) return std::nullopt;
  dom::object root;
  if (parsed->root().get_object().get(root) != simdjson::SUCCESS) return std::nullopt;
  // A key given twice counts with its last value, as in the streaming pass.
  std::optional<dom::element> name;
  std::optional<dom::element> args;
  std::optional<dom::element> id;
  std::size_t members = 0;
  std::size_t args_member = 0;
  for (dom::key_value_pair member : root) {
    if (member.key == "cmd") {
      name = member.value;
    } else if (member.key == "args") {
      args = member.value;
      args_member = members;
    } else if (member.key == "id") {
      id = member.value;
    }
    ++members;
  }
  std::string_view name_text;
  if (!name || name->get_string().get(name_text) != simdjson::SUCCESS) return std::nullopt;
  PageCall call{std::string(name_text), "{}", std::nullopt, nullptr};
  if (id) {
    // An integer that simdjson reads as unsigned, or as signed and not below zero, is written in
    // digits alone, but for a "-0", which it reads as 0.
    std::uint64_t number = 0;
    if (id->is_uint64() && id->get_uint64().get(number) == simdjson::SUCCESS) {
      if (number == 0 && model::may_hold_minus_zero(message)) return std::nullopt;
      call.id = number;
    }
  }
  if (!args) return call;
  if (!args->is_object()) return std::nullopt;
  // The argument text as it stands in the message: found here only when it is the last member,
  // as every page sends it, where it runs to the message's closing bracket. It is taken from the
  // parsed view's own copy of the message, which lives as long as the call, so it is not copied.
  if (args_member + 1 != members) return std::nullopt;
  const std::string_view kept = parsed->kept_text();
  const std::size_t start = member_value_offset(kept, args_member);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view text = without_trailing_space(kept.substr(start));
  if (text.empty() || text.back() != '}') return std::nullopt;
  text = without_trailing_space(text.substr(0, text.size() - 1));
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
  call.args_json.clear();
  parsed->choose(*args, text);
  call.parsed_args = std::move(parsed);
  return call;
}

}  // namespace

std::string_view PageCall::args_text() const { return parsed_args ? parsed_args->value_text() : args_json; }

std::variant<PageCall, std::string> parse_page_call(std::string_view message, model::JsonParsers* parsers) {
  // No well-formed message holds a raw NUL byte.
  if (message.find('\0') != std::string_view::npos) return std::string("invalid page call: no command name");
  // A message longer than a kept parser serves would take a parser's memory (some fourteen times
  // the text) for this one call: the streaming pass reads it, and the command its arguments, in
  // far less.
  if (message.size() <= model::JsonParsers::kLargestKept)
    if (auto call = read_parsed(message, parsers)) return std::move(*call);
  return detail::parse_page_call_streaming(message);
}

namespace detail {

std::variant<PageCall, std::string> parse_page_call_streaming(std::string_view message) {
  if (message.find('\0') != std::string_view::npos) return std::string("invalid page call: no command name");
  Envelope envelope = read_envelope(message);
  if (!envelope.read || !envelope.has_name) return std::string("invalid page call: no command name");
  if (envelope.args_not_object) return std::string("invalid page call: arguments are not a JSON object");
  return PageCall{std::move(envelope.name), envelope.has_args ? std::string(envelope.args) : std::string("{}"),
                  envelope.id, nullptr};
}

}  // namespace detail

CallRoute route_page_call(std::string_view name, std::string_view window_label, const std::vector<Grant>& grants) {
  if (!is_window_query(name)) return CallRoute::ProgramCommand;
  for (const auto& grant : grants) {
    bool window = std::find(grant.windows.begin(), grant.windows.end(), window_label) != grant.windows.end();
    if (window && std::find(grant.commands.begin(), grant.commands.end(), name) != grant.commands.end())
      return CallRoute::WindowQuery;
  }
  return CallRoute::Refused;
}

}  // namespace qm::shell
