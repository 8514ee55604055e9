#pragma once
// The contract between a page and every desktop shell, written once: the script that publishes
// window.__QM_SHELL__ before the page's own scripts, the script that hands an event to a page, the
// form of a page call, and which calls the shell answers itself. The page's side of the same
// contract is written at the top of ui/src/bridge/transport.ts; a shell adds only its own channel.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <memory>

#include <nlohmann/json.hpp>

#include "shell/application.hpp"

namespace qm::model {
class JsonParsers;
class ParsedJson;
}  // namespace qm::model

namespace qm::shell {

// The read-only window queries a shell answers by itself, for the calling page's window. Each
// answers with JSON: the title as a string, the rest as booleans.
inline constexpr std::array<std::string_view, 6> kWindowQueries{
    "window_title",        "window_is_maximized", "window_is_focused",
    "window_is_visible",   "window_is_decorated", "window_is_resizable",
};
bool is_window_query(std::string_view name);

// Publishes window.__QM_SHELL__ = { label, invoke(cmd, argsJson) } and nothing else: the page
// installs `dispatch` itself and keeps its own subscriptions.
// `send` is a JavaScript expression, evaluated once, that yields either a function from the call's
// message text to a promise of the answer text (rejected with the error), or null when the shell
// cannot be reached from this document. `after` runs once the object is published (a shell's own
// additions, such as the drag region).
std::string page_prelude_script(std::string_view label, std::string_view send, std::string_view after = {});

// Hands a left press in the page's drag region to `start_move`, a JavaScript statement. The page
// marks the area that drags a frameless window with the class "drag-region" and takes parts of it
// out with "no-drag", as a title bar.
std::string drag_region_script(std::string_view start_move);

// Hands one event to a page: calls __QM_SHELL__.dispatch(event, payloadJsonText) when the page has
// installed it; an event that comes earlier is dropped.
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

// A page call as every shell receives it: the message {"cmd": name, "args": argsObject} that
// invoke() sends, the argument object spliced in as the page wrote it (JSON.stringify of the
// arguments). The argument text is handed on as it stands in the message, so that the command
// reads it in its one pass (shell/command_arguments.hpp).
struct PageCall {
  std::string name;
  // The argument object's text as the page sent it; "{}" when it sent none. Empty where the
  // parsed arguments hold it: read it through args_text().
  std::string args_json;
  // The call's number, where the channel pairs answers with calls itself (WebView2's web
  // messages): member "id" when it is an unsigned integer written in digits.
  std::optional<std::uint64_t> id;
  // The argument object as simdjson parsed it with the whole message, its chosen value, so that
  // the command need not parse its text again; nothing where the message was read otherwise.
  std::shared_ptr<const model::ParsedJson> parsed_args;

  // The argument object's text, wherever it is kept.
  std::string_view args_text() const;
};
// The call, or the refusal text. Refused: a message that is not one well-formed JSON object with a
// string "cmd", and an "args" that is not an object. Whether the argument object is well-formed
// inside is found by the command that reads it. `parsers`, when given, lends the parser that the
// parsed arguments keep until the call is done.
std::variant<PageCall, std::string> parse_page_call(std::string_view message, model::JsonParsers* parsers = nullptr);
namespace detail {
// The streaming pass alone, which reads what the parsed view leaves: what parse_page_call answers
// must always equal it, but for the parsed arguments (tests compare them).
std::variant<PageCall, std::string> parse_page_call_streaming(std::string_view message);
}  // namespace detail

// A window query needs a grant for the calling window; every other name is the program's own
// command, never checked against the grants (an unknown one is answered as not found).
enum class CallRoute { ProgramCommand, WindowQuery, Refused };
CallRoute route_page_call(std::string_view name, std::string_view window_label, const std::vector<Grant>& grants);

}  // namespace qm::shell
