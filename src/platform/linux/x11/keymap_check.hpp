#pragma once
// The key table checked against the server's key map: a virtual-key code of a letter, digit or
// punctuation key follows its symbol, as Windows derives those codes from the layout.
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/x11/key_table.hpp"

namespace qm::platform::x11 {

struct KeymapCheck {
  KeyTable table;
  // Keys of the table the server has no key code for, and symbols that no key carries; each line
  // names the virtual-key code. Those codes keep their fixed key.
  std::vector<std::string> missing;
  // Virtual-key codes that the layout moved to another key.
  std::vector<std::uint32_t> moved;
};

KeymapCheck check_key_table(Display* display);

}  // namespace qm::platform::x11
