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
  int args_given = 0;
  // A "save_macros" call's list, read in the same pass where the name came before the arguments.
  std::optional<model::MacroList> macros;
  bool macros_undecided = false;  // that reading stopped: the pass must be made again without it
};

// Reads the members of the message that the shell needs, in one pass, and takes the argument
// object's text as it stands in the message: the command reads it, once. `document` iterates
// `message`, or a padded copy of it that starts at `base`.
Envelope read_envelope(od::document& document, std::string_view message, const char* base, bool read_macros) {
  Envelope envelope;
  od::object root;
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
      ++envelope.args_given;
      od::json_type type;
      if (read_macros && envelope.args_given == 1 && envelope.has_name && envelope.name == "save_macros" &&
          value.type().get(type) == simdjson::SUCCESS && type == od::json_type::object) {
        // The list is read here, in the pass that skips the object otherwise; its text runs from
        // the object's opening bracket to where the reading stopped, past its closing one.
        const char* start = value.raw_json_token().data();
        envelope.macros = model::read_macro_list_member(value, "macros");
        const char* end = nullptr;
        if (!envelope.macros || document.current_location().get(end) != simdjson::SUCCESS) {
          envelope.macros.reset();
          envelope.macros_undecided = true;
          return envelope;
        }
        envelope.args_not_object = false;
        envelope.args = without_trailing_space(
            message.substr(static_cast<std::size_t>(start - base), static_cast<std::size_t>(end - start)));
        continue;
      }
      envelope.args_not_object = value.get_object().get(args) != simdjson::SUCCESS;
      if (envelope.args_not_object) {
        if (!well_formed(value)) return envelope;
      } else if (args.raw_json().get(text) != simdjson::SUCCESS) {
        return envelope;
      } else {
        const auto offset = reinterpret_cast<const char*>(text.data()) - base;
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

// The same over a padded copy of the message, with a parser of its own.
Envelope read_envelope(std::string_view message) {
  const simdjson::padded_string padded(message);
  od::parser parser;
  od::document document;
  if (parser.iterate(padded).get(document) != simdjson::SUCCESS) return Envelope{};
  return read_envelope(document, message, padded.data(), false);
}

// The refusal, or the call, from what the envelope holds.
std::variant<PageCall, std::string> call_of(Envelope& envelope) {
  if (!envelope.read || !envelope.has_name) return std::string("invalid page call: no command name");
  if (envelope.args_not_object) return std::string("invalid page call: arguments are not a JSON object");
  return PageCall{std::move(envelope.name), envelope.has_args ? std::string(envelope.args) : std::string("{}"),
                  envelope.id, nullptr};
}

// The message indexed once where it lies, its envelope read from that index. A call with an
// argument object keeps the index and the text, so that the command reads its arguments from them
// with no second pass over the text; every other message is given back to its owner.
std::variant<PageCall, std::string> read_indexed(std::string& message, model::JsonParsers* parsers) {
  std::shared_ptr<model::IndexedJson> indexed = model::IndexedJson::index(std::move(message), parsers);
  if (!indexed->ok()) {
    message = indexed->take_text();
    return detail::parse_page_call_streaming(message);
  }
  Envelope envelope = read_envelope(indexed->rewound(), indexed->text(), indexed->text().data(), true);
  if (envelope.macros_undecided)
    envelope = read_envelope(indexed->rewound(), indexed->text(), indexed->text().data(), false);
  if (!envelope.has_args || envelope.args_not_object || !envelope.read || !envelope.has_name) {
    auto call = call_of(envelope);
    message = indexed->take_text();
    return call;
  }
  indexed->choose(envelope.args);
  // A list read from arguments given twice is not the one the last of them holds.
  if (envelope.macros && envelope.args_given == 1) indexed->keep_list(std::move(*envelope.macros));
  return PageCall{std::move(envelope.name), std::string(), envelope.id, std::move(indexed)};
}

}  // namespace

std::string_view PageCall::args_text() const { return parsed_args ? parsed_args->value_text() : args_json; }

std::string page_message(std::string_view text) {
  std::string message;
  message.reserve(text.size() + model::kJsonPadding);
  message.assign(text.data(), text.size());
  return message;
}

std::variant<PageCall, std::string> parse_page_call_in_place(std::string& message, model::JsonParsers* parsers) {
  // No well-formed message holds a raw NUL byte.
  if (message.find('\0') != std::string::npos) return std::string("invalid page call: no command name");
  return read_indexed(message, parsers);
}

std::variant<PageCall, std::string> parse_page_call(std::string_view message, model::JsonParsers* parsers) {
  if (message.find('\0') != std::string_view::npos) return std::string("invalid page call: no command name");
  std::string kept = page_message(message);
  return read_indexed(kept, parsers);
}

namespace detail {

std::variant<PageCall, std::string> parse_page_call_streaming(std::string_view message) {
  if (message.find('\0') != std::string_view::npos) return std::string("invalid page call: no command name");
  Envelope envelope = read_envelope(message);
  return call_of(envelope);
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
