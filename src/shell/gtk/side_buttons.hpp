#pragma once
// The mouse's side buttons in a page. WebKitGTK hands X buttons 8 and 9 to the page as the main
// button (event.button 0), so a back or forward press would read as a left click; the shell takes
// those presses itself and hands the page mouse events with the numbers browsers give them.
#include <optional>
#include <string>

namespace qm::shell {

// The DOM's number for an X button: 3 for back (X button 8), 4 for forward (X button 9); nothing
// for the buttons WebKit already reports right.
std::optional<int> dom_side_button(unsigned x_button);

struct SideButtonEvent {
  bool press;
  int dom_button;  // 3 or 4
  double x, y;     // in the view, in CSS pixels
  bool ctrl = false, shift = false, alt = false, meta = false;
};

// A script that dispatches the "mousedown" or "mouseup" of the event at the element under the
// pointer, bubbling and cancelable as the browser's own.
std::string side_button_script(const SideButtonEvent& event);

}  // namespace qm::shell
