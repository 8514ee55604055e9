#include "platform/linux/x11/capture_grabs.hpp"

namespace qm::platform::x11 {

bool CaptureGrabs::take() {
  Window root = DefaultRootWindow(display_);
  if (!keyboard_)
    keyboard_ = XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  if (!pointer_)
    pointer_ = XGrabPointer(display_, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync,
                            None, None, CurrentTime) == GrabSuccess;
  return keyboard_ && pointer_;
}

void CaptureGrabs::release() {
  if (keyboard_) XUngrabKeyboard(display_, CurrentTime);
  if (pointer_) XUngrabPointer(display_, CurrentTime);
  keyboard_ = pointer_ = false;
  XFlush(display_);
}

}  // namespace qm::platform::x11
