#include "platform/win32/single_instance.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace qm::platform::win32 {
namespace {

std::u16string unique_name(const char* what) {
  std::u16string name = u"QuenloriaMacros_Test_";
  for (const char* p = what; *p; ++p) name.push_back(static_cast<char16_t>(*p));
  for (char c : std::to_string(GetCurrentProcessId())) name.push_back(static_cast<char16_t>(c));
  return name;
}

TEST(Win32SingleInstance, FirstAcquireWinsAndEveryLaterOneLoses) {
  Win32SingleInstance port;
  std::u16string name = unique_name("a");
  name.push_back(u'\0');
  EXPECT_TRUE(port.acquire(name));
  EXPECT_FALSE(port.acquire(name));
  // The name without its NUL names the same mutex.
  EXPECT_FALSE(port.acquire(std::u16string_view(name).substr(0, name.size() - 1)));
}

TEST(Win32SingleInstance, TheMutexStaysOwnedByTheAcquiringThread) {
  Win32SingleInstance port;
  const std::u16string name = unique_name("b");
  ASSERT_TRUE(port.acquire(name));
  // Another handle to it, waited on from another thread, must not get it: the owner never releases.
  HANDLE other = OpenMutexW(SYNCHRONIZE, FALSE, reinterpret_cast<const wchar_t*>(name.c_str()));
  ASSERT_NE(other, nullptr);
  DWORD result = 0;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID handle) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(handle), 0); }, other, 0,
      nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  GetExitCodeThread(thread, &result);
  EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(thread);
  CloseHandle(other);
}

}  // namespace
}  // namespace qm::platform::win32
