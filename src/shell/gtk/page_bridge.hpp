#pragma once
// The page side of the GTK shell, as text: the application's own address space and the WebKit
// message handlers that carry the shared page contract (shell/page_contract.hpp).
#include <optional>
#include <string>
#include <string_view>

namespace qm::shell {

// Pages are served under "quenloria://app/<path>"; nothing else may be shown in a window.
inline constexpr std::string_view kAppScheme = "quenloria";
inline constexpr std::string_view kAppOrigin = "quenloria://app";

// The address of one of the application's own pages ("index.html" -> "quenloria://app/index.html").
std::string app_uri(std::string_view page);

// The asset path ("/index.html") that an address of the application names, without its query and
// fragment; nothing for any other address.
std::optional<std::string> app_asset_path(std::string_view uri);

// The name of the message handler (with reply) that carries page calls.
inline constexpr std::string_view kCallHandler = "qm";

// The name of the message handler by which a page asks to move its window (the drag region).
inline constexpr std::string_view kDragHandler = "qmDrag";

// The shared prelude over WebKit's message handlers, run at the start of every document.
std::string webkit_page_prelude(std::string_view label);

}  // namespace qm::shell
