// The environment, its controllers and their settings.
#include "controller_options.hpp"
#include "modes.hpp"
#include "objects.hpp"
#include "ui_thread.hpp"

namespace standin {

std::string describe_window(HWND window) {
  if (!IsWindow(window)) return "window=gone";
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  RECT rect{}, client{};
  GetWindowRect(window, &rect);
  GetClientRect(window, &client);
  char buffer[512];
  auto style = static_cast<unsigned long long>(GetWindowLongPtrW(window, GWL_STYLE));
  auto exstyle = static_cast<unsigned long long>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  BYTE alpha = 0;
  COLORREF key = 0;
  DWORD flags = 0;
  if (!(exstyle & WS_EX_LAYERED) || !GetLayeredWindowAttributes(window, &key, &alpha, &flags)) flags = 0;
  std::snprintf(buffer, sizeof buffer,
                " style=0x%08llx exstyle=0x%08llx rect={%ld,%ld,%ld,%ld} size=%ldx%ld client=%ldx%ld visible=%d "
                "owner=%p parent=%p layered-flags=%lu alpha=%u dpi=%u",
                style, exstyle, rect.left, rect.top, rect.right, rect.bottom, rect.right - rect.left,
                rect.bottom - rect.top, client.right, client.bottom, IsWindowVisible(window) ? 1 : 0,
                static_cast<void*>(GetWindow(window, GW_OWNER)), static_cast<void*>(GetAncestor(window, GA_PARENT)),
                static_cast<unsigned long>(flags), alpha, GetDpiForWindow(window));
  return "title=" + json_text(utf8(title)) + buffer;
}

Environment::Environment() : Object("environment") {}

void* Environment::query(REFIID riid) {
  static const IID* const kEnvironments[] = {
      &IID_ICoreWebView2Environment,   &IID_ICoreWebView2Environment2,  &IID_ICoreWebView2Environment3,
      &IID_ICoreWebView2Environment4,  &IID_ICoreWebView2Environment5,  &IID_ICoreWebView2Environment6,
      &IID_ICoreWebView2Environment7,  &IID_ICoreWebView2Environment8,  &IID_ICoreWebView2Environment9,
      &IID_ICoreWebView2Environment10, &IID_ICoreWebView2Environment11, &IID_ICoreWebView2Environment12,
      &IID_ICoreWebView2Environment13, &IID_ICoreWebView2Environment14, &IID_ICoreWebView2Environment15};
  if (riid == IID_IUnknown) return static_cast<ICoreWebView2Environment15*>(this);
  for (const IID* iid : kEnvironments)
    if (riid == *iid) return static_cast<ICoreWebView2Environment15*>(this);
  return nullptr;
}

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (HRESULT hr = enter("ICoreWebView2Environment.CreateCoreWebView2Controller", parent, handler); FAILED(hr))
    return hr;
  return make_controller(parent, handler, first_frame_background());
}

HRESULT Environment::make_controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler,
                                     COREWEBVIEW2_COLOR background) {
  if (!handler) return E_POINTER;
  if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  handler->AddRef();
  add_ref();
  post_here([this, parent, handler, background] {
    if (mode_is(L"controller-fails")) {
      log_line("MODE controller-fails: the controller's creation completes with E_ACCESSDENIED");
      handler->Invoke(E_ACCESSDENIED, nullptr);
    } else {
      auto* controller = new Controller(this, parent, false, background);
      handler->Invoke(S_OK, static_cast<ICoreWebView2Controller*>(controller));
      controller->release();  // the program holds what it kept
    }
    handler->Release();
    release();
  });
  return S_OK;
}

HRESULT Environment::CreateCoreWebView2CompositionController(
    HWND parent, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) {
  if (HRESULT hr = enter("ICoreWebView2Environment3.CreateCoreWebView2CompositionController", parent, handler);
      FAILED(hr))
    return hr;
  if (!handler) return E_POINTER;
  if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  handler->AddRef();
  add_ref();
  post_here([this, parent, handler] {
    auto* controller = new Controller(this, parent, true, first_frame_background());
    handler->Invoke(S_OK, static_cast<ICoreWebView2CompositionController*>(controller));
    handler->Release();
    controller->release();
    release();
  });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  if (HRESULT hr = enter("ICoreWebView2Environment.CreateWebResourceResponse", content, status, reason, headers);
      FAILED(hr))
    return hr;
  if (!response) return E_POINTER;
  *response = new Response(content, status, reason ? reason : L"", headers ? headers : L"");
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  if (HRESULT hr = enter("ICoreWebView2Environment.get_BrowserVersionString"); FAILED(hr)) return hr;
  if (!version) return E_POINTER;
  *version = co_task_text(L"0.0.0.0 stand-in");
  return S_OK;
}

Settings::Settings() : Object("settings") {
  // WebView2's own defaults, so a program that reads before it writes sees what it would see.
  for (const char* on : {"IsScriptEnabled", "IsWebMessageEnabled", "AreDefaultScriptDialogsEnabled", "IsStatusBarEnabled",
                         "AreDevToolsEnabled", "AreDefaultContextMenusEnabled", "AreHostObjectsAllowed",
                         "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled", "AreBrowserAcceleratorKeysEnabled",
                         "IsGeneralAutofillEnabled", "IsPinchZoomEnabled", "IsSwipeNavigationEnabled",
                         "IsReputationCheckingRequired"})
    set_value<BOOL>(on, TRUE);
  set_value<BOOL>("IsPasswordAutosaveEnabled", FALSE);
  set_value<BOOL>("IsNonClientRegionSupportEnabled", FALSE);
}

void* Settings::query(REFIID riid) {
  static const IID* const kSettings[] = {&IID_ICoreWebView2Settings,  &IID_ICoreWebView2Settings2,
                                         &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                                         &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6,
                                         &IID_ICoreWebView2Settings7, &IID_ICoreWebView2Settings8,
                                         &IID_ICoreWebView2Settings9};
  if (riid == IID_IUnknown) return static_cast<ICoreWebView2Settings9*>(this);
  for (const IID* iid : kSettings)
    if (riid == *iid) return static_cast<ICoreWebView2Settings9*>(this);
  return nullptr;
}

std::string Settings::describe() const {
  std::string out;
  for (const char* name : {"IsScriptEnabled", "IsWebMessageEnabled", "AreDefaultScriptDialogsEnabled",
                           "IsStatusBarEnabled", "AreDevToolsEnabled", "AreDefaultContextMenusEnabled",
                           "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled",
                           "AreBrowserAcceleratorKeysEnabled", "IsGeneralAutofillEnabled", "IsPinchZoomEnabled",
                           "IsSwipeNavigationEnabled", "IsNonClientRegionSupportEnabled"})
    out += std::string(out.empty() ? "" : " ") + name + "=" + std::to_string(value<BOOL>(name));
  return out;
}

Controller::Controller(Environment* env, HWND parent, bool comp, COREWEBVIEW2_COLOR background)
    : Object(comp ? "composition-controller" : "controller"), environment(env), composition(comp) {
  environment->add_ref();
  set_value<HWND>("ParentWindow", parent);
  set_value<BOOL>("IsVisible", TRUE);
  set_value<double>("ZoomFactor", 1.0);
  set_value<double>("RasterizationScale", GetDpiForWindow(parent) / 96.0);
  set_value<BOOL>("ShouldDetectMonitorScaleChanges", TRUE);
  set_value<BOOL>("AllowExternalDrop", TRUE);
  set_value<COREWEBVIEW2_COLOR>("DefaultBackgroundColor", background);
  view = new WebView(parent, "view" + std::to_string(all_views().size() + 1));
  all_controllers().push_back(this);
  log_line("VIEW " + view->folder + " " + name() + " parent " + describe_window(parent) +
           " first-frame-background=" + format_arg(background));
  if (!composition) {
    child = std::make_unique<ChildWindow>(parent, view->folder);
    child->set_background(background);
    Settings* s = view->settings;
    child->set_caption_regions([s] { return s->value<BOOL>("IsNonClientRegionSupportEnabled") != FALSE; });
    child->set_visible(true);
  }
}

Controller* controller_of(const WebView* view) {
  for (Controller* c : all_controllers())
    if (c->view == view) return c;
  return nullptr;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  if (HRESULT hr = standin_put("ICoreWebView2Controller.put_Bounds", "Bounds", bounds); FAILED(hr)) return hr;
  if (child) child->set_bounds(bounds);
  return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL visible) {
  if (HRESULT hr = standin_put("ICoreWebView2Controller.put_IsVisible", "IsVisible", visible); FAILED(hr)) return hr;
  if (child) child->set_visible(visible != FALSE);
  return S_OK;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
  if (HRESULT hr = standin_put("ICoreWebView2Controller2.put_DefaultBackgroundColor", "DefaultBackgroundColor", color);
      FAILED(hr))
    return hr;
  if (child) child->set_background(color);
  return S_OK;
}

HRESULT Controller::put_RootVisualTarget(IUnknown* target) {
  if (HRESULT hr = enter("ICoreWebView2CompositionController.put_RootVisualTarget", target); FAILED(hr)) return hr;
  // The runtime takes a DirectComposition visual (or a Windows.UI.Composition one): anything else
  // is refused.
  static const IID kVisual = {0x4d93059d, 0x097b, 0x4651, {0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3}};
  IUnknown* visual = nullptr;
  if (target && FAILED(target->QueryInterface(kVisual, reinterpret_cast<void**>(&visual)))) return E_INVALIDARG;
  if (visual) visual->Release();
  has_visual = target != nullptr;
  log_line("VIEW " + view->folder + (has_visual ? " root-visual-target set" : " root-visual-target cleared"));
  return S_OK;
}

std::vector<Controller*>& all_controllers() {
  static auto* controllers = new std::vector<Controller*>;
  return *controllers;
}

std::string Controller::describe() const {
  auto bounds = value<RECT>("Bounds");
  auto color = value<COREWEBVIEW2_COLOR>("DefaultBackgroundColor");
  return name() + " view=" + view->folder + " closed=" + std::to_string(closed) +
         " visible=" + std::to_string(value<BOOL>("IsVisible")) + " bounds=" + format_arg(bounds) +
         " background=" + format_arg(color) + " external-drop=" + std::to_string(value<BOOL>("AllowExternalDrop")) +
         " zoom=" + format_arg(value<double>("ZoomFactor")) +
         (composition ? " root-visual=" + std::to_string(has_visual) : " child=" + std::string(child && child->handle() ? "1" : "0"));
}

Controller::~Controller() {
  std::erase(all_controllers(), this);
  if (!closed) {
    log_fault("released-without-close " + name() + " of " + view->folder);
    view->close();
  }
  view->release();
  environment->release();
}

void* Controller::query(REFIID riid) {
  if (riid == IID_IUnknown)
    return composition ? static_cast<void*>(static_cast<ICoreWebView2CompositionController*>(this))
                       : static_cast<void*>(static_cast<ICoreWebView2Controller*>(this));
  if (riid == IID_ICoreWebView2Controller || riid == IID_ICoreWebView2Controller2 ||
      riid == IID_ICoreWebView2Controller3 || riid == IID_ICoreWebView2Controller4)
    return static_cast<ICoreWebView2Controller4*>(this);
  if (composition &&
      (riid == IID_ICoreWebView2CompositionController || riid == IID_ICoreWebView2CompositionController2 ||
       riid == IID_ICoreWebView2CompositionController3 || riid == IID_ICoreWebView2CompositionController4 ||
       riid == IID_ICoreWebView2CompositionController5))
    return static_cast<ICoreWebView2CompositionController5*>(this);
  return nullptr;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** out) {
  if (HRESULT hr = enter("ICoreWebView2Controller.get_CoreWebView2"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  if (closed) {
    *out = nullptr;
    return S_OK;  // WebView2 answers null once the controller is closed
  }
  view->add_ref();
  *out = view;
  return S_OK;
}

HRESULT Controller::put_ParentWindow(HWND parent) {
  if (HRESULT hr = standin_put("ICoreWebView2Controller.put_ParentWindow", "ParentWindow", parent); FAILED(hr))
    return hr;
  view->parent = parent;
  if (child) child->set_parent(parent);
  log_line("VIEW " + view->folder + " new parent " + describe_window(parent));
  return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  if (HRESULT hr = enter("ICoreWebView2Controller.MoveFocus", reason); FAILED(hr)) return hr;
  return closed ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  if (HRESULT hr = enter("ICoreWebView2Controller.NotifyParentWindowPositionChanged"); FAILED(hr)) return hr;
  return closed ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK;
}

HRESULT Controller::Close() {
  if (HRESULT hr = enter("ICoreWebView2Controller.Close"); FAILED(hr)) return hr;
  if (closed) return S_OK;
  closed = true;
  if (child) child->destroy();
  view->close();
  release_handlers();
  return S_OK;
}

}  // namespace standin
