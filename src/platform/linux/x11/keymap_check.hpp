#pragma once
// The key table checked against the server's key map: a virtual-key code of a letter, digit or
// punctuation key follows its symbol, as Windows derives those codes from the layout. Checked again
// whenever the layout changes.
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <mutex>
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

// The table in force, replaced whole when the layout changes: the hook thread reads it for every
// key, the sending threads for every synthetic key.
class LiveKeyTable {
 public:
  explicit LiveKeyTable(KeymapCheck check) { set(std::move(check)); }
  std::shared_ptr<const KeymapCheck> get() const {
    std::lock_guard lock(mutex_);
    return current_;
  }
  void set(KeymapCheck check) { set(std::make_shared<const KeymapCheck>(std::move(check))); }
  void set(std::shared_ptr<const KeymapCheck> next) {
    std::lock_guard lock(mutex_);
    current_.swap(next);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const KeymapCheck> current_;
};

}  // namespace qm::platform::x11
