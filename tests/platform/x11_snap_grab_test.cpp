// The snap mouse's rules on X, without a display: what the port sends through the synthetic
// pointer and when it holds the physical one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/x11/snap_grab.hpp"

namespace qm::platform::x11 {
namespace {

constexpr int kMouse = 11, kOtherMouse = 12;
constexpr std::uint64_t kTag = 0x77;

// Writes down each request: "grab 11", "B+1 relay", "R+- tag relay", "move 1 -2", "sync".
class RecordingPointer final : public SnapPointer {
 public:
  void button(std::uint32_t button, bool press, std::uint64_t tag, bool relay) override {
    log.push_back("B" + std::string(press ? "+" : "-") + std::to_string(button) + (tag ? " tag" : "") +
                  (relay ? " relay" : ""));
  }
  void right_press_release(std::uint64_t tag, bool release_is_relay) override {
    log.push_back(std::string("R+-") + (tag ? " tag" : "") + (release_is_relay ? " relay" : ""));
  }
  void relative_motion(int dx, int dy) override { log.push_back("move " + std::to_string(dx) + " " + std::to_string(dy)); }
  void sync() override { log.push_back("sync"); }
  bool grab_device(int deviceid) override {
    log.push_back("grab " + std::to_string(deviceid));
    return grab_succeeds;
  }
  void ungrab_device(int deviceid) override { log.push_back("ungrab " + std::to_string(deviceid)); }

  std::vector<std::string> take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
  bool grab_succeeds = true;
};

using Log = std::vector<std::string>;

class SnapGrabRules : public testing::Test {
 protected:
  void hold() {
    snap.set_expected(true);
    snap.on_right_press(kMouse, {3});
    ASSERT_TRUE(snap.holding(kMouse));
    pointer.take();
  }
  RecordingPointer pointer;
  SnapGrab snap{pointer};
};

TEST_F(SnapGrabRules, HoldsTheDeviceOnlyWhileTheSettingIsOnAndTheGrabSucceeds) {
  snap.on_right_press(kMouse, {3});
  EXPECT_FALSE(snap.holding(kMouse));
  EXPECT_EQ(pointer.take(), Log{});
  EXPECT_FALSE(snap.send_right_release(kTag)) << "not holding: the caller sends the release itself";

  snap.set_expected(true);
  pointer.grab_succeeds = false;
  snap.on_right_press(kMouse, {3});
  EXPECT_FALSE(snap.holding(kMouse));
  pointer.grab_succeeds = true;
  snap.on_right_press(kMouse, {3});
  EXPECT_TRUE(snap.holding(kMouse));
  EXPECT_FALSE(snap.holding(kOtherMouse));
  snap.on_right_press(kOtherMouse, {3});  // one device at a time
  EXPECT_EQ(pointer.take(), (Log{"grab 11", "grab 11"}));
}

// The user lets go of the right button: the application, which never saw the release while the
// device was held, gets one; after a snap click it already had it.
TEST_F(SnapGrabRules, RightReleaseLetsGoAndTheApplicationSeesTheRightButtonUpOnce) {
  hold();
  snap.on_right_release(kOtherMouse);
  EXPECT_TRUE(snap.holding(kMouse));
  snap.on_right_release(kMouse);
  EXPECT_FALSE(snap.holding(kMouse));
  EXPECT_EQ(pointer.take(), (Log{"ungrab 11", "R+- relay"}));

  hold();
  EXPECT_TRUE(snap.send_right_release(kTag));  // the first snap click: press and release, one request
  EXPECT_TRUE(snap.send_right_release(kTag));  // the next ones: the application has no right button down
  snap.after_left_release();
  snap.on_right_release(kMouse);
  snap.after_left_release();  // not holding: nothing to wait for
  EXPECT_EQ(pointer.take(), (Log{"R+- tag", "B-3 tag", "sync", "ungrab 11"}));
}

TEST_F(SnapGrabRules, MotionOfTheHeldDeviceIsRelayedInWholePixels) {
  hold();
  snap.on_motion(kOtherMouse, 5, 5);
  snap.on_motion(kMouse, 0.6, -0.4);
  snap.on_motion(kMouse, 0.6, -0.4);
  snap.on_motion(kMouse, 2.9, -1.5);
  EXPECT_EQ(pointer.take(), (Log{"move 1 0", "move 3 -2"}));
}

TEST_F(SnapGrabRules, OtherButtonsOfTheHeldDeviceAreRelayedAndNoneStaysDown) {
  snap.set_expected(true);
  snap.on_right_press(kMouse, {3, 2});  // middle held since before the grab
  pointer.take();
  snap.on_held_press(8, true);
  snap.on_held_press(1, false);  // a replaced left press: swallowed, its replacement goes by itself
  snap.on_held_release(1);
  snap.on_held_release(2);  // the application holds it from before: a press is needed to release it
  snap.on_held_press(9, true);
  EXPECT_EQ(pointer.take(), (Log{"B+8 relay", "B+2 relay", "B-2 relay", "B+9 relay"}));
  snap.on_held_release(8);
  // Letting go while 9 is still down: its release would come past the synthetic pointer.
  snap.set_expected(false);
  EXPECT_FALSE(snap.holding(kMouse));
  EXPECT_EQ(pointer.take(), (Log{"B-8 relay", "ungrab 11", "B-9 relay", "R+- relay"}));
}

TEST_F(SnapGrabRules, AnUnpluggedDeviceLeavesNothingDown) {
  hold();
  snap.on_held_press(2, true);
  pointer.take();
  snap.device_gone(kOtherMouse);
  EXPECT_TRUE(snap.holding(kMouse));
  snap.device_gone(kMouse);
  EXPECT_FALSE(snap.holding(kMouse));
  // The grab went with the device: nothing to ungrab.
  EXPECT_EQ(pointer.take(), (Log{"B-2 relay", "R+- relay"}));
}

}  // namespace
}  // namespace qm::platform::x11
