#include "shell/webview2/page_protocol.hpp"

#include <nlohmann/json.hpp>

namespace qm::shell::webview2 {
namespace {

// JSON text with every non-ASCII character escaped, so that no text can leave a string literal.
std::string quoted(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string page_address(std::string_view page) {
  std::string address(kOrigin);
  if (page.empty() || page.front() != '/') address += '/';
  address += page;
  return address;
}

std::optional<std::string> origin_asset_path(std::string_view address) {
  const std::string prefix = std::string(kOrigin) + "/";
  if (address.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view path = address.substr(prefix.size() - 1);
  path = path.substr(0, path.find_first_of("?#"));
  return std::string(path);
}

std::string prelude_script(std::string_view label, bool drag_requests) {
  std::string script = R"JS((function () {
  if (window.__QM_SHELL__) return;
  const shell = { label: )JS";
  script += quoted(label);
  script += R"JS(, transport: "webview2" };
  Object.defineProperty(window, "__QM_SHELL__", { value: shell, enumerable: false, configurable: false, writable: false });
  const webview = window.chrome && window.chrome.webview;
  if (!webview || !)JS";
  script += drag_requests ? "true" : "false";
  script += R"JS() return;
)JS";
  script += drag_region_script(R"JS(webview.postMessage(JSON.stringify({ drag: "move" }));)JS");
  script += "})();\n";
  return script;
}

PageMessage read_page_message(std::string_view text, model::JsonParsers* parsers) {
  // A call with its number, the message that carries the large arguments, is read in one pass.
  auto call = parse_page_call(text, parsers);
  if (auto* page_call = std::get_if<PageCall>(&call); page_call && page_call->id) {
    const std::uint64_t call_id = *page_call->id;
    return WebCall{call_id, std::move(*page_call)};
  }
  // Every other message is small or wrong: parsed whole to say which.
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return BadMessage{std::nullopt, "invalid page message: not a JSON object"};
  if (auto drag = message.find("drag"); drag != message.end() && *drag == "move" && !message.contains("id"))
    return DragRequest{};
  auto id = message.find("id");
  if (id == message.end() || !id->is_number_unsigned())
    return BadMessage{std::nullopt, "invalid page message: no call id"};
  const std::uint64_t call_id = id->get<std::uint64_t>();
  if (auto* error = std::get_if<std::string>(&call)) return BadMessage{call_id, *error};
  return WebCall{call_id, std::move(std::get<PageCall>(call))};
}

std::string answer_message(std::uint64_t id, bool ok, std::string_view text) {
  std::string message = "{\"id\":" + std::to_string(id) + ",\"ok\":" + (ok ? "true" : "false");
  message += ok ? ",\"answer\":" : ",\"error\":";
  message += quoted(text);
  message += '}';
  return message;
}

std::string event_message(std::string_view event, std::string_view payload_json) {
  return "{\"event\":" + quoted(event) + ",\"payload\":" + quoted(payload_json) + "}";
}

}  // namespace qm::shell::webview2
