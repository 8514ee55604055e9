#include "app/win32/start_failure.hpp"

#include <windows.h>

#include <cstdio>

#include "app/config_thread.hpp"
#include "config/app_identity.hpp"

namespace qm::app {
namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace

void show_failure_message(const std::string& message) {
  const std::wstring title = wide(std::string(config::kProductName));
  MessageBoxW(nullptr, wide(message).c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void report_start_failure(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  show_failure_message(message);
  ExitProcess(101);
}

void fatal_start_failure(const std::string& message) { report_start_failure(message); }

}  // namespace qm::app
