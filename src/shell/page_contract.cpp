#include "shell/page_contract.hpp"

#include <algorithm>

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
      return Promise.resolve(send(message)).then(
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

std::variant<PageCall, std::string> parse_page_call(std::string_view message) {
  auto outer = nlohmann::json::parse(message, nullptr, false);
  if (!outer.is_object() || !outer.contains("cmd") || !outer["cmd"].is_string())
    return std::string("invalid page call: no command name");
  PageCall call{outer["cmd"].get<std::string>(), nlohmann::json::object()};
  if (outer.contains("args")) {
    const auto& args = outer["args"];
    if (!args.is_string()) return std::string("invalid page call: arguments are not JSON text");
    call.args = nlohmann::json::parse(args.get<std::string>(), nullptr, false);
    if (call.args.is_discarded() || !call.args.is_object())
      return std::string("invalid page call: arguments are not a JSON object");
  }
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
