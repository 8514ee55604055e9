#include "controller_options.hpp"

#include <cwchar>

#include "objects.hpp"

namespace standin {

HRESULT Environment::CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) {
  if (HRESULT hr = enter("ICoreWebView2Environment10.CreateCoreWebView2ControllerOptions", options); FAILED(hr)) return hr;
  if (!options) return E_POINTER;
  *options = new ControllerOptions;
  return S_OK;
}

HRESULT Environment::CreateCoreWebView2ControllerWithOptions(
    HWND parent, ICoreWebView2ControllerOptions* options, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (HRESULT hr = enter("ICoreWebView2Environment10.CreateCoreWebView2ControllerWithOptions", parent, options, handler);
      FAILED(hr))
    return hr;
  // Only options this environment made are understood, as with the runtime.
  auto* own = static_cast<ControllerOptions*>(options);
  return make_controller(parent, handler, own ? own->value<COREWEBVIEW2_COLOR>("DefaultBackgroundColor") : first_frame_background());
}

ControllerOptions::ControllerOptions() : Object("controller-options") {
  set_value<BOOL>("IsInPrivateModeEnabled", FALSE);
  set_value<BOOL>("AllowHostInputProcessing", FALSE);
  set_value<COREWEBVIEW2_COLOR>("DefaultBackgroundColor", first_frame_background());
}

void* ControllerOptions::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2ControllerOptions || riid == IID_ICoreWebView2ControllerOptions2 ||
      riid == IID_ICoreWebView2ControllerOptions3 || riid == IID_ICoreWebView2ControllerOptions4)
    return static_cast<ICoreWebView2ControllerOptions4*>(this);
  return nullptr;
}

COREWEBVIEW2_COLOR first_frame_background() {
  wchar_t text[32] = {};
  const DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", text, 32);
  if (length == 0 || length >= 32) return COREWEBVIEW2_COLOR{255, 255, 255, 255};
  wchar_t* end = nullptr;
  const unsigned long argb = std::wcstoul(text, &end, 16);
  if (end == text || *end != L'\0') return COREWEBVIEW2_COLOR{255, 255, 255, 255};
  // Six digits or fewer name an opaque colour unless the value is 0, which is transparent.
  const BYTE alpha = length > 6 ? static_cast<BYTE>(argb >> 24) : (argb == 0 ? 0 : 255);
  return COREWEBVIEW2_COLOR{alpha, static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8), static_cast<BYTE>(argb)};
}

}  // namespace standin
