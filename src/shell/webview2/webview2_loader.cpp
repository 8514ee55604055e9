#include "shell/webview2/webview2_loader.hpp"

#include <cstdio>
#include <optional>
#include <vector>

#include "shell/webview2/com.hpp"

namespace qm::shell::webview2 {
namespace {

constexpr const char* kRuntimeDownload = "https://developer.microsoft.com/microsoft-edge/webview2/";

std::wstring executable_folder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"";
    if (length < path.size()) {
      std::wstring full(path.data(), length);
      auto slash = full.find_last_of(L"\\/");
      return slash == std::wstring::npos ? L"" : full.substr(0, slash);
    }
    path.resize(path.size() * 2);
  }
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::string hex(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

std::string runtime_missing_text(const std::string& detail) {
  return "The Microsoft Edge WebView2 Runtime was not found on this computer (" + detail +
         "). Quenloria Macros shows its window with it.\n\nInstall the Evergreen WebView2 Runtime from Microsoft (" +
         kRuntimeDownload + "), then start Quenloria Macros again.";
}

}  // namespace

std::variant<Loader, std::string> load_webview2_loader() {
  // By full path: the loader is taken from the program's own folder and from nowhere else.
  const std::wstring folder = executable_folder();
  const std::wstring path = folder.empty() ? std::wstring(kLoaderName) : folder + L"\\" + kLoaderName;
  Loader loader;
  loader.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loader.module) {
    return "WebView2Loader.dll is missing: it was not found in " + utf8(folder.empty() ? L"the program's folder" : folder) +
           " (error " + std::to_string(GetLastError()) +
           ").\n\nIt comes with Quenloria Macros and must stay beside quenloria-macros.exe: reinstall the program. "
           "The window also needs the Microsoft Edge WebView2 Runtime, which current Windows has; otherwise get it from "
           "Microsoft (" + std::string(kRuntimeDownload) + ").";
  }
  loader.create_environment =
      reinterpret_cast<CreateEnvironmentFn>(reinterpret_cast<void*>(GetProcAddress(loader.module, "CreateCoreWebView2EnvironmentWithOptions")));
  loader.browser_version =
      reinterpret_cast<BrowserVersionFn>(reinterpret_cast<void*>(GetProcAddress(loader.module, "GetAvailableCoreWebView2BrowserVersionString")));
  if (!loader.create_environment) {
    FreeLibrary(loader.module);
    return "WebView2Loader.dll in " + utf8(folder) +
           " is damaged or of another kind: it has no CreateCoreWebView2EnvironmentWithOptions.\n\nReinstall "
           "Quenloria Macros.";
  }
  return loader;
}

std::optional<std::string> check_runtime(const Loader& loader) {
  if (!loader.browser_version) return std::nullopt;
  CoString version;
  const HRESULT result = loader.browser_version(nullptr, version.put());
  if (FAILED(result)) return runtime_missing_text("error " + hex(result));
  if (version.str().empty()) return runtime_missing_text("no installed version");
  return std::nullopt;
}

std::string environment_failure_text(HRESULT result) {
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return runtime_missing_text("error " + hresult_words(result));
  return "The Microsoft Edge WebView2 Runtime could not be started (error " + hresult_words(result) +
         ").\n\nReinstalling the Evergreen WebView2 Runtime from Microsoft (" + kRuntimeDownload +
         ") may help; then start Quenloria Macros again.";
}

std::string hresult_words(HRESULT result) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(result), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string words = length ? utf8(std::wstring(text, length)) : std::string();
  LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  return words.empty() ? hex(result) : hex(result) + ": " + words;
}

std::string web_view_failure_text(const std::string& window, const std::string& what) {
  return "The window \"" + window + "\" of Quenloria Macros cannot be shown: " + what +
         ".\n\nQuenloria Macros shows its windows with the Microsoft Edge WebView2 Runtime. Reinstalling the "
         "Evergreen WebView2 Runtime from Microsoft (" + kRuntimeDownload + ") may help; then start Quenloria Macros again.";
}

std::string runtime_ended_text(const std::string& what) {
  return what + ". Quenloria Macros stopped every macro and closes.\n\nIf this happens again, reinstalling the "
         "Evergreen WebView2 Runtime from Microsoft (" + std::string(kRuntimeDownload) + ") may help.";
}

}  // namespace qm::shell::webview2
