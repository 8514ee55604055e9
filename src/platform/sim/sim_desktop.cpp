#include "platform/sim/sim_desktop.hpp"

#include <algorithm>
#include <array>

namespace qm::platform::sim {

namespace {

// Set-1 scan codes of the keys tests use, and which of them the system reports as extended.
struct ScanEntry {
  std::uint32_t vk;
  std::uint32_t scan;
  bool extended;
};
constexpr std::array kScanTable = {
    ScanEntry{0x08, 0x0E, false}, ScanEntry{0x09, 0x0F, false}, ScanEntry{0x0D, 0x1C, false},
    ScanEntry{0x10, 0x2A, false}, ScanEntry{0x11, 0x1D, false}, ScanEntry{0x12, 0x38, false},
    ScanEntry{0x1B, 0x01, false}, ScanEntry{0x20, 0x39, false}, ScanEntry{0x21, 0x49, true},
    ScanEntry{0x22, 0x51, true},  ScanEntry{0x23, 0x4F, true},  ScanEntry{0x24, 0x47, true},
    ScanEntry{0x25, 0x4B, true},  ScanEntry{0x26, 0x48, true},  ScanEntry{0x27, 0x4D, true},
    ScanEntry{0x28, 0x50, true},  ScanEntry{0x2D, 0x52, true},  ScanEntry{0x2E, 0x53, true},
    ScanEntry{0x5B, 0x5B, true},  ScanEntry{0x5C, 0x5C, true},  ScanEntry{0x5D, 0x5D, true},
    ScanEntry{0x6F, 0x35, true},  ScanEntry{0x90, 0x45, true},  ScanEntry{0xA0, 0x2A, false},
    ScanEntry{0xA1, 0x36, false}, ScanEntry{0xA2, 0x1D, false}, ScanEntry{0xA3, 0x1D, true},
    ScanEntry{0xA4, 0x38, false}, ScanEntry{0xA5, 0x38, true},
};
constexpr std::array<std::uint32_t, 26> kLetterScans = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The order in which the system turns the bits of one mouse record into button messages.
struct MouseBit {
  std::uint32_t flag;
  std::uint32_t message;
};
constexpr std::array kMouseBits = {
    MouseBit{kMouseeventfLeftDown, kWmLButtonDown},     MouseBit{kMouseeventfLeftUp, kWmLButtonUp},
    MouseBit{kMouseeventfRightDown, kWmRButtonDown},    MouseBit{kMouseeventfRightUp, kWmRButtonUp},
    MouseBit{kMouseeventfMiddleDown, kWmMButtonDown},   MouseBit{kMouseeventfMiddleUp, kWmMButtonUp},
    MouseBit{kMouseeventfXDown, kWmXButtonDown},        MouseBit{kMouseeventfXUp, kWmXButtonUp},
};

}  // namespace

SimDesktop::SimDesktop() {
  for (const auto& entry : kScanTable) {
    scan_of_vk_[entry.vk] = entry.scan;
    vk_of_scan_.try_emplace({entry.scan, entry.extended}, entry.vk);
  }
  for (std::uint32_t i = 0; i < kLetterScans.size(); ++i) {
    scan_of_vk_['A' + i] = kLetterScans[i];
    vk_of_scan_.try_emplace({kLetterScans[i], false}, 'A' + i);
  }
  for (std::uint32_t digit = 0; digit < 10; ++digit) {
    const std::uint32_t scan = digit == 0 ? 0x0B : 0x01 + digit;
    scan_of_vk_['0' + digit] = scan;
    vk_of_scan_.try_emplace({scan, false}, '0' + digit);
  }
  for (std::uint32_t f = 0; f < 10; ++f) {
    scan_of_vk_[0x70 + f] = 0x3B + f;
    vk_of_scan_.try_emplace({0x3B + f, false}, 0x70 + f);
  }
}

void SimDesktop::run_hooks(KeyboardHookProc keyboard, MouseHookProc mouse) {
  std::unique_lock lock(mutex_);
  keyboard_proc_ = keyboard;
  mouse_proc_ = mouse;
  installed_ = true;
  removed_ = false;
  changed_.notify_all();
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (stop_) break;
    DesktopInput input = queue_.front();
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    const HookVerdict verdict = input.keyboard ? keyboard_proc_(0, input.message, input.key)
                                               : mouse_proc_(0, input.message, input.mouse);
    lock.lock();
    busy_ = false;
    if (verdict == HookVerdict::PassOn) received_.push_back(input);
    changed_.notify_all();
  }
  installed_ = false;
  stop_ = false;
  while (!queue_.empty()) {
    received_.push_back(queue_.front());
    queue_.pop_front();
  }
  removed_ = true;
  changed_.notify_all();
}

void SimDesktop::deliver(DesktopInput input) {
  std::lock_guard lock(mutex_);
  deliver_locked(std::move(input));
}

void SimDesktop::deliver_locked(DesktopInput input) {
  if (installed_) {
    queue_.push_back(input);
  } else {
    received_.push_back(input);
  }
  changed_.notify_all();
}

void SimDesktop::send_keyboard(const KeyboardInput& input) {
  SentInput sent{true, input, {}};
  if (send_observer_) send_observer_(sent);
  DesktopInput event;
  event.keyboard = true;
  const bool up = (input.dwFlags & kKeyeventfKeyUp) != 0;
  const bool extended = (input.dwFlags & kKeyeventfExtendedKey) != 0;
  event.message = up ? kWmKeyUp : kWmKeyDown;
  std::lock_guard lock(mutex_);
  if (input.dwFlags & kKeyeventfScanCode) {
    const auto found = vk_of_scan_.find({input.wScan, extended});
    event.key.vkCode = found == vk_of_scan_.end() ? 0 : found->second;
  } else {
    event.key.vkCode = input.wVk;
  }
  event.key.scanCode = input.wScan;
  event.key.flags = kLlkhfInjected | (extended ? kLlkhfExtended : 0) | (up ? kLlkhfUp : 0);
  event.key.time = input.time;
  event.key.dwExtraInfo = input.dwExtraInfo;
  sent_.push_back(sent);
  deliver_locked(event);
}

void SimDesktop::send_mouse(const MouseInput& input) {
  SentInput sent{false, {}, input};
  if (send_observer_) send_observer_(sent);
  std::lock_guard lock(mutex_);
  sent_.push_back(sent);
  for (const auto& bit : kMouseBits) {
    if ((input.dwFlags & bit.flag) == 0) continue;
    DesktopInput event;
    event.keyboard = false;
    event.message = bit.message;
    const bool x_button = bit.message == kWmXButtonDown || bit.message == kWmXButtonUp;
    event.mouse.mouseData = x_button ? (input.mouseData << 16) : 0;
    event.mouse.flags = kLlmhfInjected;
    event.mouse.time = input.time;
    event.mouse.dwExtraInfo = input.dwExtraInfo;
    deliver_locked(event);
  }
}

std::uint32_t SimDesktop::map_vk_to_scan(std::uint32_t vk) {
  std::lock_guard lock(mutex_);
  const auto found = scan_of_vk_.find(vk);
  return found == scan_of_vk_.end() ? 0 : found->second;
}

void SimDesktop::key(std::uint32_t message, std::uint32_t vk, std::uint64_t extra_info, std::uint32_t flags) {
  DesktopInput event;
  event.keyboard = true;
  event.message = message;
  event.key.vkCode = vk;
  event.key.scanCode = map_vk_to_scan(vk);
  event.key.flags = flags;
  event.key.dwExtraInfo = extra_info;
  deliver(event);
}

void SimDesktop::mouse(std::uint32_t message, std::uint32_t mouse_data, std::uint32_t flags, std::uint64_t extra_info) {
  DesktopInput event;
  event.keyboard = false;
  event.message = message;
  event.mouse.mouseData = mouse_data;
  event.mouse.flags = flags;
  event.mouse.dwExtraInfo = extra_info;
  deliver(event);
}

bool SimDesktop::stop_hooks() {
  std::lock_guard lock(mutex_);
  stop_ = true;
  changed_.notify_all();
  return true;
}

template <typename Pred>
bool SimDesktop::wait_until(Timeout timeout, Pred pred) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, pred);
}

bool SimDesktop::wait_hooks_installed(Timeout timeout) {
  return wait_until(timeout, [&] { return installed_; });
}

bool SimDesktop::wait_hooks_removed(Timeout timeout) {
  return wait_until(timeout, [&] { return removed_; });
}

bool SimDesktop::wait_idle(Timeout timeout) {
  return wait_until(timeout, [&] { return queue_.empty() && !busy_; });
}

std::vector<DesktopInput> SimDesktop::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool SimDesktop::wait_received(std::size_t count, Timeout timeout) {
  return wait_until(timeout, [&] { return received_.size() >= count; });
}

std::vector<SentInput> SimDesktop::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

bool SimDesktop::wait_sent(std::size_t count, Timeout timeout) {
  return wait_until(timeout, [&] { return sent_.size() >= count; });
}

void SimDesktop::set_scan_code(std::uint32_t vk, std::uint32_t scan) {
  std::lock_guard lock(mutex_);
  scan_of_vk_[vk] = scan;
}

void SimDesktop::set_send_observer(std::function<void(const SentInput&)> observer) {
  send_observer_ = std::move(observer);
}

}  // namespace qm::platform::sim
