#include "platform/win32/single_instance.hpp"

#include <windows.h>

#include <string>

namespace qm::platform::win32 {

bool Win32SingleInstance::acquire(std::u16string_view name) {
  // The name normally arrives with its NUL; one is added when it does not.
  std::u16string terminated(name);
  if (terminated.empty() || terminated.back() != u'\0') terminated.push_back(u'\0');
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  HANDLE mutex = CreateMutexW(nullptr, TRUE, reinterpret_cast<const wchar_t*>(terminated.c_str()));
  if (mutex == nullptr) return false;
  // The handle is kept open and unrecorded on purpose: the mutex lives exactly as long as the process.
  return GetLastError() != ERROR_ALREADY_EXISTS;
}

}  // namespace qm::platform::win32
