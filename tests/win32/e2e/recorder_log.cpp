#include "recorder_log.hpp"

#include <cstdio>
#include <thread>

namespace qm::e2e {

RecorderLog::~RecorderLog() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

namespace {

bool parse(const std::string& line, Received& out) {
  unsigned message = 0, vk = 0, scan = 0, ext = 0, xbutton = 0;
  unsigned long long extra = 0;
  out.text = line;
  if (std::sscanf(line.c_str(), "K %x vk=%x scan=%x ext=%u extra=%llx", &message, &vk, &scan, &ext, &extra) == 5) {
    out.key = true;
    out.message = message;
    out.vk = vk;
    out.scan = scan;
    out.extended = ext != 0;
    out.extra = extra;
    return true;
  }
  if (std::sscanf(line.c_str(), "M %x x=%u extra=%llx", &message, &xbutton, &extra) == 3) {
    out.key = false;
    out.message = message;
    out.xbutton = xbutton;
    out.extra = extra;
    return true;
  }
  return false;
}

}  // namespace

const std::vector<Received>& RecorderLog::poll() {
  if (file_ == INVALID_HANDLE_VALUE) {
    file_ = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) return records_;
  }
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file_, buffer, sizeof buffer, &got, nullptr) && got > 0) partial_.append(buffer, got);
  std::size_t start = 0;
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = partial_.substr(start, end - start);
    Received record;
    if (line == "READY")
      ready_ = true;
    else if (parse(line, record))
      records_.push_back(std::move(record));
  }
  partial_.erase(0, start);
  return records_;
}

bool RecorderLog::wait_until(const std::function<bool(const std::vector<Received>&)>& done,
                             std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done(poll())) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace qm::e2e
