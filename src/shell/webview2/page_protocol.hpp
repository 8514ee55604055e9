#pragma once
// What the WebView2 shell and its pages say to each other, as text. Pages are served from the asset
// table under the program's own https origin (its host is under the reserved ".invalid" domain, so
// a request that the shell did not answer can never reach a real server). Page calls and their
// answers, events and drag requests travel as web messages, each one JSON text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/page_contract.hpp"

namespace qm::shell::webview2 {

inline constexpr std::string_view kOrigin = "https://app.quenloria.invalid";

// The address of one of the application's own pages ("index.html" -> "<origin>/index.html").
std::string page_address(std::string_view page);

// The asset path ("/index.html") that an address of the origin names, without its query and
// fragment; nothing for any other address.
std::optional<std::string> origin_asset_path(std::string_view address);

// Added to every document before its own scripts: the window's label and the transport's name
// (window.__QM_SHELL__ = {label, transport: "webview2"}); the page builds its calls on
// window.chrome.webview from there. With `drag_requests` it also sends a drag request for a left
// press on the header's drag region (class "drag-region", controls taken out with "no-drag"), for a
// runtime that does not move windows by the page's app regions itself.
std::string prelude_script(std::string_view label, bool drag_requests);

// The messages a page posts (always a string of JSON text):
//   {"id": <unsigned>, "cmd": <name>, "args": <arguments as JSON object text>}   a page call
//   {"drag": "move"}                                                            move the window
struct WebCall {
  std::uint64_t id = 0;
  PageCall call;
};
struct DragRequest {};
// A message that is neither; its text says why. It is answered when it carries an id.
struct BadMessage {
  std::optional<std::uint64_t> id;
  std::string error;
};
using PageMessage = std::variant<WebCall, DragRequest, BadMessage>;
PageMessage read_page_message(std::string_view text, model::JsonParsers* parsers = nullptr);

// The answer to call `id`: {"id":n,"ok":true,"answer":<answer JSON text as a string>} or
// {"id":n,"ok":false,"error":<text>}.
std::string answer_message(std::uint64_t id, bool ok, std::string_view text);

// An event: {"event":<name>,"payload":<payload JSON text as a string>}.
std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace qm::shell::webview2
