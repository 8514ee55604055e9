#pragma once
// The page side of the shell, as text: the application's own address space, the script that every
// page receives before its own, the script that hands an event to a page, and the form of a page call.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/application.hpp"

namespace qm::shell {

// Pages are served under "quenloria://app/<path>"; nothing else may be shown in a window.
inline constexpr std::string_view kAppScheme = "quenloria";
inline constexpr std::string_view kAppOrigin = "quenloria://app";

// The address of one of the application's own pages ("index.html" -> "quenloria://app/index.html").
std::string app_uri(std::string_view page);

// The asset path ("/index.html") that an address of the application names, without its query and
// fragment; nothing for any other address.
std::optional<std::string> app_asset_path(std::string_view uri);

// The name of the message handler that carries page calls.
inline constexpr std::string_view kCallHandler = "qm";

// The name of the message handler by which a page asks to move its window: the page marks the
// area that drags a frameless window with the class "drag-region" and takes parts of it out with
// "no-drag", as a title bar; a left press there hands the move to the window system.
inline constexpr std::string_view kDragHandler = "qmDrag";

// Run at the start of every document, before the page's own scripts: publishes
// window.__QM_SHELL__ = { label, invoke(cmd, argsJson), listen(event, handler), dispatch(event, payloadJson) }.
std::string page_prelude_script(std::string_view label);

// Hands one event to a page: calls __QM_SHELL__.dispatch(event, payloadJsonText).
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

// Built-in shell commands carry the "plugin:" prefix; everything else is the program's own command
// and is never checked against the grants.
enum class CallRoute { ProgramCommand, Builtin, Refused };
CallRoute route_page_call(std::string_view name, std::string_view window_label, const std::vector<Grant>& grants);

}  // namespace qm::shell
