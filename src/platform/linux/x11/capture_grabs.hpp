#pragma once
// Swallowing for a bind capture. Raw events arrive after the applications have had the input, so
// the port swallows by taking the keyboard and the pointer before the capture's first press. A
// pointer grab fails while an application holds a button (its implicit grab): the owner retries.
#include <X11/Xlib.h>

namespace qm::platform::x11 {

class CaptureGrabs {
 public:
  explicit CaptureGrabs(Display* display) : display_(display) {}

  // Takes what is not yet taken; true when both are held.
  bool take();
  void release();
  bool holding_any() const { return keyboard_ || pointer_; }
  bool holding_both() const { return keyboard_ && pointer_; }

 private:
  Display* display_;  // the observer's connection; only the observer thread calls in here
  bool keyboard_ = false;
  bool pointer_ = false;
};

}  // namespace qm::platform::x11
