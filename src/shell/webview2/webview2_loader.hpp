#pragma once
// Finding WebView2: the loader DLL beside the executable, loaded at run time (linked as an import, a
// missing DLL would end the process before any of our code could say why), and the runtime it
// finds. What is missing is told to the user in words.
#include <windows.h>

#include <string>
#include <optional>
#include <variant>

#include "shell/webview2/webview2_sdk.hpp"

namespace qm::shell::webview2 {

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using BrowserVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

inline constexpr wchar_t kLoaderName[] = L"WebView2Loader.dll";

struct Loader {
  HMODULE module = nullptr;
  CreateEnvironmentFn create_environment = nullptr;
  BrowserVersionFn browser_version = nullptr;  // may be absent
};

// The loader from the executable's own folder, or the text that tells the user it is missing.
std::variant<Loader, std::string> load_webview2_loader();

// Whether the loader finds an installed runtime; the text for the user when it finds none.
// A loader that cannot say is taken at its word when the environment is created.
std::optional<std::string> check_runtime(const Loader& loader);

// The text for the user when the runtime is there but the environment cannot be made.
std::string environment_failure_text(HRESULT result);

// An HRESULT as the user reads it: its number and the system's words for it ("0x80070005: Access
// is denied."), or the number alone where the system has none.
std::string hresult_words(HRESULT result);

// The text for the user when a window's web view cannot be made or its page cannot be loaded:
// what failed, in words, and where to get the runtime.
std::string web_view_failure_text(const std::string& window, const std::string& what);

// The text for the user when the runtime's processes end while the program runs.
std::string runtime_ended_text(const std::string& what);

}  // namespace qm::shell::webview2
