#pragma once
// The input port on an X11 desktop: XInput2 raw events feed the hook procedures, XTest sends the
// synthetic input, grabs do the swallowing. Deliberately free of X headers, so the program's entry
// can include it.
#include <memory>
#include <string>
#include <vector>

#include "platform/input_port.hpp"

namespace qm::platform::x11 {

class X11Input : public InputPort {
 public:
  // True once run_hooks() listens: input from then on reaches the hook procedures.
  virtual bool hooks_listening() const = 0;
  // The key table's disagreements with the server's key map (keys it lacks).
  virtual std::vector<std::string> key_table_problems() const = 0;
};

// Connects to `display` (the DISPLAY environment variable when null). Null when there is no X
// display or it lacks XInput 2.2 or XTest; the reason then goes to the standard error stream.
std::unique_ptr<X11Input> make_x11_input(const char* display = nullptr);

}  // namespace qm::platform::x11
