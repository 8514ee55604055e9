#include "platform/linux/x11/x11_input_port.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

#include "platform/linux/x11/injector.hpp"
#include "platform/linux/x11/keymap_check.hpp"
#include "platform/linux/x11/ledger.hpp"
#include "platform/linux/x11/observer.hpp"
#include "platform/linux/x11/snap_grab.hpp"
#include "platform/linux/x11/x11_errors.hpp"

namespace qm::platform::x11 {
namespace {

constexpr std::uint32_t kMouseButtonFlags = kMouseeventfLeftDown | kMouseeventfLeftUp | kMouseeventfRightDown |
                                            kMouseeventfRightUp | kMouseeventfMiddleDown | kMouseeventfMiddleUp |
                                            kMouseeventfXDown | kMouseeventfXUp;

class Port final : public X11Input {
 public:
  Port(Display* observer_display, int xi_opcode, Display* injector_display, KeymapCheck keys)
      : keys_(std::move(keys)),
        injector_(injector_display, ledger_),
        snap_(injector_),
        observer_(observer_display, xi_opcode, keys_, ledger_, snap_) {}

  ~Port() override {
    observer_.stop();
    snap_.set_expected(false);
  }

  void run_hooks(KeyboardHookProc keyboard, MouseHookProc mouse) override { observer_.run(keyboard, mouse); }
  bool stop_hooks() override {
    observer_.stop();
    return true;
  }
  bool hooks_listening() const override { return observer_.listening(); }
  std::vector<std::string> key_table_problems() const override { return keys_.get()->missing; }

  void send_keyboard(const KeyboardInput& input) override {
    std::optional<std::uint32_t> evdev;
    if (input.dwFlags & kKeyeventfScanCode)
      evdev = KeyTable::evdev_for_record_scan(input.wScan, input.dwFlags & kKeyeventfExtendedKey);
    else
      evdev = keys_.get()->table.evdev_for_vk(input.wVk);
    // A record that names no key is sent by the other platform too, and reaches no application.
    if (!evdev) return;
    injector_.key(*evdev + 8, !(input.dwFlags & kKeyeventfKeyUp), input.dwExtraInfo);
  }

  void send_mouse(const MouseInput& input) override {
    // One record may carry several button changes; they go out in the order Windows applies them.
    const std::uint32_t flags = input.dwFlags & kMouseButtonFlags;
    if (flags & kMouseeventfLeftDown) injector_.button(1, true, input.dwExtraInfo);
    if (flags & kMouseeventfLeftUp) {
      injector_.button(1, false, input.dwExtraInfo);
      snap_.after_left_release();
    }
    if (flags & kMouseeventfRightDown) injector_.button(3, true, input.dwExtraInfo);
    if ((flags & kMouseeventfRightUp) && !snap_.send_right_release(input.dwExtraInfo))
      injector_.button(3, false, input.dwExtraInfo);
    if (flags & kMouseeventfMiddleDown) injector_.button(2, true, input.dwExtraInfo);
    if (flags & kMouseeventfMiddleUp) injector_.button(2, false, input.dwExtraInfo);
    const std::uint32_t x_button = (input.mouseData & kXButton1) ? 8 : (input.mouseData & kXButton2) ? 9 : 0;
    if (x_button && (flags & kMouseeventfXDown)) injector_.button(x_button, true, input.dwExtraInfo);
    if (x_button && (flags & kMouseeventfXUp)) injector_.button(x_button, false, input.dwExtraInfo);
  }

  std::uint32_t map_vk_to_scan(std::uint32_t vk) override { return keys_.get()->table.scan_for_vk(vk); }

  void expect_swallowing(Swallowing reason, bool on) override {
    if (reason == Swallowing::BindCapture)
      observer_.expect_capture(on);
    else
      snap_.set_expected(on);
  }

 private:
  LiveKeyTable keys_;
  Ledger ledger_;
  Injector injector_;
  SnapGrab snap_;
  Observer observer_;
};

bool has_xinput_2_2(Display* display, int* opcode) {
  int event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", opcode, &event, &error)) return false;
  int major = 2, minor = 2;
  return XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2));
}

}  // namespace

std::unique_ptr<X11Input> make_x11_input(const char* display_name) {
  install_error_handler();
  Display* observer = XOpenDisplay(display_name);
  if (!observer) {
    std::fprintf(stderr, "input port: cannot open X display \"%s\"\n", XDisplayName(display_name));
    return nullptr;
  }
  int xi_opcode = 0, xtest_event = 0, xtest_error = 0, xtest_major = 0, xtest_minor = 0;
  if (!has_xinput_2_2(observer, &xi_opcode)) {
    std::fprintf(stderr, "input port: the X server lacks XInput 2.2\n");
    XCloseDisplay(observer);
    return nullptr;
  }
  if (!XTestQueryExtension(observer, &xtest_event, &xtest_error, &xtest_major, &xtest_minor)) {
    std::fprintf(stderr, "input port: the X server lacks XTest\n");
    XCloseDisplay(observer);
    return nullptr;
  }
  Display* injector = XOpenDisplay(display_name);
  if (!injector) {
    std::fprintf(stderr, "input port: cannot open a second connection to \"%s\"\n", XDisplayName(display_name));
    XCloseDisplay(observer);
    return nullptr;
  }
  KeymapCheck keys = check_key_table(observer);
  for (const auto& problem : keys.missing) std::fprintf(stderr, "input port: key table: %s\n", problem.c_str());
  return std::make_unique<Port>(observer, xi_opcode, injector, std::move(keys));
}

}  // namespace qm::platform::x11
