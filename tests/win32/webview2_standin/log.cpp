#include "log.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

namespace standin {
namespace {

struct LogFile {
  std::mutex lock;
  HANDLE file = INVALID_HANDLE_VALUE;
  LARGE_INTEGER start{}, frequency{};
  std::string dir;
  LogFile() {
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    wchar_t buffer[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableW(L"QM_STANDIN_DIR", buffer, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) return;
    dir = utf8(buffer);
    CreateDirectoryW(buffer, nullptr);
    std::wstring path = std::wstring(buffer) + L"\\standin.log";
    // Appending: a second process (a second start) writes into a log of its own folder, but a
    // reload of the DLL in one process must not wipe what came before.
    file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

LogFile& log_file() {
  static LogFile file;
  return file;
}

void write_line(LogFile& f, std::string_view text) {
  char head[64];
  std::snprintf(head, sizeof head, "%.3f t%lu ", now_ms(), static_cast<unsigned long>(GetCurrentThreadId()));
  std::string line = head;
  line += text;
  line += '\n';
  DWORD written = 0;
  WriteFile(f.file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

double now_ms() {
  auto& f = log_file();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - f.start.QuadPart) * 1000.0 / static_cast<double>(f.frequency.QuadPart);
}

void log_line(std::string_view text) {
  auto& f = log_file();
  if (f.file == INVALID_HANDLE_VALUE) return;
  // At process exit the system may have ended a thread that held the lock: never wait for it then.
  std::unique_lock<std::mutex> hold(f.lock, std::try_to_lock);
  for (int i = 0; !hold.owns_lock() && i < 200; ++i) {
    Sleep(1);
    hold.try_lock();
  }
  write_line(f, text);
}

void log_fault(std::string_view text) { log_line("FAULT " + std::string(text)); }

const std::string& output_dir() { return log_file().dir; }

void write_output_file(std::string_view relative, std::string_view bytes) {
  if (output_dir().empty()) return;
  std::string path = output_dir();
  std::string rel(relative);
  for (auto& c : rel)
    if (c == '/') c = '\\';
  if (!rel.empty() && rel.front() == '\\') rel.erase(0, 1);
  // Make each folder on the way.
  for (std::size_t at = rel.find('\\'); at != std::string::npos; at = rel.find('\\', at + 1))
    CreateDirectoryW(wide(path + "\\" + rel.substr(0, at)).c_str(), nullptr);
  path += "\\" + rel;
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    log_line("cannot write " + path);
    return;
  }
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

std::string utf8(const wchar_t* text) {
  if (!text) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string json_text(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace standin
