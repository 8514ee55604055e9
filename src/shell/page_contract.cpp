#include "shell/page_contract.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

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
      const message = JSON.stringify({ cmd: String(cmd), args: argsJson === undefined ? "{}" : String(argsJson) });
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

// Takes "cmd" and "args" out of the message without building a tree: the argument text of a
// large save is most of the message and is moved, not copied.
class EnvelopeReader {
 public:
  bool null() { return value("null"); }
  bool boolean(bool) { return value("a boolean"); }
  bool number_integer(std::int64_t) { return value("a number"); }
  bool number_unsigned(std::uint64_t) { return value("a number"); }
  bool number_float(double, const std::string&) { return value("a number"); }
  bool binary(nlohmann::json::binary_t&) { return value("binary data"); }
  bool string(std::string& text) {
    if (depth_ == 1 && member_ == Member::cmd) {
      name_ = std::move(text);
      has_name_ = true;
    } else if (depth_ == 1 && member_ == Member::args) {
      args_ = std::move(text);
      has_args_ = true;
    }
    return value("a string");
  }
  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& name) {
    if (depth_ != 1) return true;
    // A key given twice counts with its last value, as a parsed object would hold it.
    member_ = name == "cmd" ? Member::cmd : name == "args" ? Member::args : Member::other;
    if (member_ == Member::cmd) has_name_ = false;
    if (member_ == Member::args) has_args_ = args_not_text_ = false;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool object_ = false;  // the message is an object
  bool has_name_ = false;
  bool has_args_ = false;
  bool args_not_text_ = false;
  std::string name_;
  std::string args_;

 private:
  enum class Member : std::uint8_t { none, cmd, args, other };

  bool value(const char*) {
    if (depth_ == 0) return false;  // a message that is no object
    if (depth_ == 1) {
      if (member_ == Member::args && !has_args_) args_not_text_ = true;
      member_ = Member::none;
    }
    return true;
  }
  bool open(bool object) {
    if (depth_ == 0) object_ = object;
    if (depth_ == 1 && member_ == Member::args) args_not_text_ = true;
    ++depth_;
    return depth_ > 1 || object_;
  }
  bool close() {
    --depth_;
    if (depth_ == 1) member_ = Member::none;
    return true;
  }

  std::size_t depth_ = 0;
  Member member_ = Member::none;
};

bool begins_an_object(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  return first != std::string_view::npos && text[first] == '{';
}

}  // namespace

std::variant<PageCall, std::string> parse_page_call(std::string_view message) {
  EnvelopeReader envelope;
  // A NUL byte would end the message early for the parser; no well-formed message holds one raw.
  const bool read = message.find('\0') == std::string_view::npos &&
                    nlohmann::json::sax_parse(message.begin(), message.end(), &envelope);
  if (!read || !envelope.object_ || !envelope.has_name_) return std::string("invalid page call: no command name");
  if (envelope.args_not_text_) return std::string("invalid page call: arguments are not JSON text");
  PageCall call{std::move(envelope.name_), envelope.has_args_ ? std::move(envelope.args_) : std::string("{}")};
  if (!begins_an_object(call.args_json)) return std::string("invalid page call: arguments are not a JSON object");
  return call;
}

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
