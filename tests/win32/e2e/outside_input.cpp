#include "outside_input.hpp"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace qm::e2e {

bool OutsideInput::xdotool(const std::string& arguments) {
  const unsigned number = next_++;
  std::printf("XDO %u %s\n", number, arguments.c_str());
  std::fflush(stdout);
  const std::wstring ack = folder_ + L"\\ack-" + std::to_wstring(number);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (GetFileAttributesW(ack.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace qm::e2e
