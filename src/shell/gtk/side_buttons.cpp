#include "shell/gtk/side_buttons.hpp"

#include <cstdio>

namespace qm::shell {

std::optional<int> dom_side_button(unsigned x_button) {
  switch (x_button) {
    case 8: return 3;
    case 9: return 4;
    default: return std::nullopt;
  }
}

std::string side_button_script(const SideButtonEvent& event) {
  // The "buttons" mask names back 8 and forward 16; after a release no button is down.
  const int mask = event.press ? (event.dom_button == 3 ? 8 : 16) : 0;
  char script[768];
  std::snprintf(script, sizeof script,
                "(function(){const x=%.3f,y=%.3f;"
                "const target=document.elementFromPoint(x,y)||document.body||document.documentElement;"
                "if(!target)return;"
                "target.dispatchEvent(new MouseEvent(\"%s\",{bubbles:true,cancelable:true,composed:true,view:window,"
                "detail:1,clientX:x,clientY:y,screenX:x+window.screenX,screenY:y+window.screenY,button:%d,buttons:%d,"
                "ctrlKey:%s,shiftKey:%s,altKey:%s,metaKey:%s}));})();",
                event.x, event.y, event.press ? "mousedown" : "mouseup", event.dom_button, mask,
                event.ctrl ? "true" : "false", event.shift ? "true" : "false", event.alt ? "true" : "false",
                event.meta ? "true" : "false");
  return script;
}

}  // namespace qm::shell
