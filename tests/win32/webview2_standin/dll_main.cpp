// The loader's exports, as WebView2Loader.dll has them, and the check of live objects at the end.
#include "modes.hpp"
#include "objects.hpp"
#include "page.hpp"
#include "ui_thread.hpp"

namespace {

bool no_runtime() { return standin::mode_is(L"no-runtime"); }

std::string describe_options(ICoreWebView2EnvironmentOptions* options) {
  if (!options) return "options=null";
  std::string out = "options:";
  LPWSTR text = nullptr;
  if (SUCCEEDED(options->get_AdditionalBrowserArguments(&text)) && text) {
    out += " arguments=" + standin::json_text(standin::utf8(text));
    CoTaskMemFree(text);
  }
  ICoreWebView2EnvironmentOptions4* four = nullptr;
  if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4, reinterpret_cast<void**>(&four))) && four) {
    UINT32 count = 0;
    ICoreWebView2CustomSchemeRegistration** schemes = nullptr;
    if (SUCCEEDED(four->GetCustomSchemeRegistrations(&count, &schemes)) && schemes) {
      for (UINT32 i = 0; i < count; ++i) {
        LPWSTR name = nullptr;
        if (schemes[i] && SUCCEEDED(schemes[i]->get_SchemeName(&name)) && name) {
          out += " scheme=" + standin::json_text(standin::utf8(name));
          CoTaskMemFree(name);
        }
        if (schemes[i]) schemes[i]->Release();
      }
      CoTaskMemFree(schemes);
    }
    four->Release();
  }
  return out;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace standin;
  log_line("CALL loader CreateCoreWebView2EnvironmentWithOptions(" + format_arg(browser_folder) + ", " +
           format_arg(user_data_folder) + ", " + describe_options(options) + ", " + format_arg(handler) + ")");
  if (no_runtime()) {
    log_line("LOADER no runtime");
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  if (!handler) return E_POINTER;
  start_page_script();
  handler->AddRef();
  post_here([handler] {
    auto* environment = new Environment;
    handler->Invoke(S_OK, environment);
    handler->Release();
    environment->release();
  });
  return S_OK;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder,
                                                                                          LPWSTR* version) {
  using namespace standin;
  log_line("CALL loader GetAvailableCoreWebView2BrowserVersionString(" + format_arg(browser_folder) + ")");
  if (!version) return E_POINTER;
  if (no_runtime()) {
    log_line("LOADER no runtime");
    *version = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  static const wchar_t kVersion[] = L"0.0.0.0 stand-in";
  *version = static_cast<wchar_t*>(CoTaskMemAlloc(sizeof kVersion));
  if (!*version) return E_OUTOFMEMORY;
  std::memcpy(*version, kVersion, sizeof kVersion);
  return S_OK;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) standin::log_line("ATTACH");
  if (reason == DLL_PROCESS_DETACH) {
    standin::log_keys_down("at-exit");
    standin::report_live_objects(reserved != nullptr);
  }
  return TRUE;
}
