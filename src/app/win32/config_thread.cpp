#include "app/config_thread.hpp"

#include <windows.h>

#include <exception>
#include <optional>
#include <string>

namespace qm::app {
namespace {

constexpr wchar_t kThreadName[] = L"qm-config";

// Named where the system can (Windows 10 1607 and later); the name only helps debuggers.
void name_this_thread() {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
    if (auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription"))))
      set(GetCurrentThread(), kThreadName);
}

DWORD WINAPI run_job(LPVOID data) {
  auto& job = *static_cast<ConfigJob*>(data);
  name_this_thread();
  job.run();
  return 0;
}

std::string system_reason(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string reason = length ? std::string(text, length) : "error " + std::to_string(error);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
  return reason;
}

}  // namespace

shell::PackagedConfig build_on_config_thread(const std::function<shell::PackagedConfig()>& build) {
  ConfigJob job{&build, std::nullopt, {}};
  HANDLE thread = CreateThread(nullptr, kConfigThreadStack, run_job, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) fatal_start_failure("unable to create thread with 8MiB stack: " + system_reason(GetLastError()));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (!job.result) fatal_start_failure(job.failure_message());
  return std::move(*job.result);
}

}  // namespace qm::app
