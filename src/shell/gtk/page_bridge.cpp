#include "shell/gtk/page_bridge.hpp"

#include "shell/page_contract.hpp"

namespace qm::shell {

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

std::string webkit_page_prelude(std::string_view label) {
  const std::string handlers = "(window.webkit && window.webkit.messageHandlers)";
  const std::string call = handlers + " && " + handlers + "." + std::string(kCallHandler);
  const std::string drag = handlers + " && " + handlers + "." + std::string(kDragHandler);
  // WebKit's postMessage answers with a promise because the handler is registered with reply.
  const std::string send = "(() => { const h = " + call + "; return h ? (message) => h.postMessage(message) : null; })()";
  const std::string after =
      "  const drag = " + drag + ";\n  if (drag) {\n" + drag_region_script("drag.postMessage(\"move\");") + "  }";
  return page_prelude_script(label, send, after);
}

}  // namespace qm::shell
