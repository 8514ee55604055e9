#include "platform/linux/x11/keymap_check.hpp"

#include <X11/XKBlib.h>

#include <cstdio>
#include <unordered_map>

namespace qm::platform::x11 {

KeymapCheck check_key_table(Display* display) {
  KeymapCheck result;
  int min_keycode = 0, max_keycode = 0;
  XDisplayKeycodes(display, &min_keycode, &max_keycode);

  // The key that carries each symbol at its first level, first group; the lowest key code wins.
  // The map is asked of the server each time: Xlib's copy catches up with a change only lazily.
  std::unordered_map<std::uint32_t, std::uint32_t> key_of_symbol;
  if (XkbDescPtr map = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd)) {
    for (int keycode = max_keycode; keycode >= min_keycode; --keycode) {
      if (XkbKeyNumGroups(map, keycode) == 0 || XkbKeyGroupWidth(map, keycode, 0) == 0) continue;
      KeySym sym = XkbKeySymEntry(map, keycode, 0, 0);
      if (sym != NoSymbol) key_of_symbol[static_cast<std::uint32_t>(sym)] = static_cast<std::uint32_t>(keycode - 8);
    }
    XkbFreeKeyboard(map, XkbAllComponentsMask, True);
  }

  char line[96];
  for (const KeyRow& row : default_key_rows()) {
    int keycode = static_cast<int>(row.evdev) + 8;
    if (keycode < min_keycode || keycode > max_keycode) {
      std::snprintf(line, sizeof line, "vk 0x%02X: key code %d is outside %d-%d", row.vk, keycode, min_keycode, max_keycode);
      result.missing.emplace_back(line);
      continue;
    }
    if (row.keysym == 0) continue;
    auto found = key_of_symbol.find(row.keysym);
    if (found == key_of_symbol.end()) {
      std::snprintf(line, sizeof line, "vk 0x%02X: no key carries symbol 0x%X", row.vk, row.keysym);
      result.missing.emplace_back(line);
    } else if (found->second != row.evdev) {
      result.table.move_vk(row.vk, found->second);
      result.moved.push_back(row.vk);
    }
  }
  return result;
}

}  // namespace qm::platform::x11
