#include "shell/gtk/page_bridge.hpp"

#include <algorithm>

namespace qm::shell {
namespace {

// A JavaScript string literal: JSON with every non-ASCII character escaped, so that line and
// paragraph separators and any other text stay inside the literal.
std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string app_uri(std::string_view page) {
  std::string uri(kAppOrigin);
  if (page.empty() || page.front() != '/') uri += '/';
  uri += page;
  return uri;
}

std::optional<std::string> app_asset_path(std::string_view uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  if (uri.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view path = uri.substr(prefix.size() - 1);
  path = path.substr(0, path.find_first_of("?#"));
  return std::string(path);
}

std::string page_prelude_script(std::string_view label) {
  std::string script = R"JS((function () {
  if (window.__QM_SHELL__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.)JS";
  script += kCallHandler;
  script += R"JS(;
  const listeners = new Map();
  const shell = {
    label: )JS";
  script += js_string(label);
  script += R"JS(,
    invoke(cmd, argsJson) {
      if (!handler) return Promise.reject("the shell is not reachable");
      const message = JSON.stringify({ cmd: String(cmd), args: argsJson === undefined ? "{}" : String(argsJson) });
      return handler.postMessage(message).then(
        (answer) => String(answer),
        (error) => { throw error instanceof Error ? error.message : String(error); });
    },
    listen(event, callback) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      const entry = (payload) => callback(payload);
      set.add(entry);
      return () => { set.delete(entry); };
    },
    dispatch(event, payloadJson) {
      const set = listeners.get(event);
      if (!set) return;
      for (const entry of [...set]) {
        try { entry(payloadJson); } catch (e) { console.error(e); }
      }
    },
  };
  Object.defineProperty(window, "__QM_SHELL__", { value: shell, enumerable: false, configurable: false, writable: false });
  const drag = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.)JS";
  script += kDragHandler;
  script += R"JS(;
  if (drag) {
    // The nearest marked ancestor decides, so a control inside the region keeps its clicks.
    window.addEventListener("mousedown", (e) => {
      if (e.button !== 0 || !(e.target instanceof Element)) return;
      const marked = e.target.closest(".drag-region, .no-drag");
      if (marked && marked.classList.contains("drag-region")) drag.postMessage("move");
    }, true);
  }
})();
)JS";
  return script;
}

std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  return "window.__QM_SHELL__&&window.__QM_SHELL__.dispatch(" + js_string(event) + "," + js_string(payload_json) +
         ");";
}

CallRoute route_page_call(std::string_view name, std::string_view window_label, const std::vector<Grant>& grants) {
  if (name.substr(0, 7) != "plugin:") return CallRoute::ProgramCommand;
  for (const auto& grant : grants) {
    bool window = std::find(grant.windows.begin(), grant.windows.end(), window_label) != grant.windows.end();
    if (window && std::find(grant.commands.begin(), grant.commands.end(), name) != grant.commands.end())
      return CallRoute::Builtin;
  }
  return CallRoute::Refused;
}

}  // namespace qm::shell
