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

}  // namespace qm::shell::webview2
