#pragma once
// Reads the target recorder's log as it grows and parses its lines.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm::e2e {

struct Received {
  bool key = false;             // a key message, else a mouse-button message
  std::uint32_t message = 0;    // WM_KEYDOWN, WM_LBUTTONUP, ...
  std::uint32_t vk = 0;         // keys: wParam
  std::uint32_t scan = 0;       // keys: bits 16-23 of lParam
  bool extended = false;        // keys: bit 24 of lParam
  std::uint32_t xbutton = 0;    // mouse: high word of wParam
  std::uint64_t extra = 0;      // GetMessageExtraInfo
  std::string text;             // the line as logged
};

class RecorderLog {
 public:
  explicit RecorderLog(std::wstring path) : path_(std::move(path)) {}
  ~RecorderLog();

  // Everything received so far; the "READY" line is not a record.
  const std::vector<Received>& poll();
  bool ready() { poll(); return ready_; }
  // Polls until `done` holds for the records so far, or the time is up.
  bool wait_until(const std::function<bool(const std::vector<Received>&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));
  std::size_t size() { return poll().size(); }

 private:
  std::wstring path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string partial_;
  std::vector<Received> records_;
  bool ready_ = false;
};

}  // namespace qm::e2e
