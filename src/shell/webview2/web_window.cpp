#include "shell/webview2/web_window.hpp"

#include <dwmapi.h>
#include <shlwapi.h>

#include <cmath>
#include <cstdio>

#include "shell/page_assets.hpp"
#include "shell/webview2/page_protocol.hpp"
#include "shell/webview2/webview2_loader.hpp"
#include "shell/webview2/webview2_shell.hpp"
#include "shell/webview2/wide_text.hpp"

namespace qm::shell::webview2 {
namespace {

constexpr wchar_t kClassName[] = L"QuenloriaMacros.Window";
// DWMWA_USE_IMMERSIVE_DARK_MODE; MinGW's header may not name it.
constexpr DWORD kDarkModeAttribute = 20;

UINT dpi_of(HWND window) {
  UINT dpi = GetDpiForWindow(window);
  return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int physical(double logical, UINT dpi) { return static_cast<int>(std::lround(logical * dpi / USER_DEFAULT_SCREEN_DPI)); }

}  // namespace

const wchar_t* web_window_class() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &WebWindow::window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Black is what an extended frame shows as see-through.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return kClassName;
}

std::variant<std::unique_ptr<WebWindow>, std::string> WebWindow::create(WebView2Shell& shell,
                                                                         const WindowOptions& options) {
  std::unique_ptr<WebWindow> w(new WebWindow(shell, options));
  DWORD style = WS_CLIPCHILDREN;
  if (options.decorations) {
    style |= WS_OVERLAPPEDWINDOW;
  } else {
    style |= WS_POPUP | WS_SYSMENU;
    if (options.resizable) style |= WS_THICKFRAME;
  }
  if (options.minimizable) style |= WS_MINIMIZEBOX;
  else style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
  if (options.maximizable && options.resizable) style |= WS_MAXIMIZEBOX;
  else style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
  DWORD ex_style = options.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
  if (options.always_on_top) ex_style |= WS_EX_TOPMOST;
  if (!options.focusable) ex_style |= WS_EX_NOACTIVATE;

  const UINT dpi = GetDpiForSystem();
  auto make = [&](DWORD ex) {
    return CreateWindowExW(ex, web_window_class(), wide(options.title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                           physical(options.width, dpi), physical(options.height, dpi), nullptr, nullptr,
                           GetModuleHandleW(nullptr), w.get());
  };
  if (is_overlay(options)) w->composition_ = CompositionHost::create();
  HWND window = make(ex_style | (w->composition_ ? WS_EX_NOREDIRECTIONBITMAP : 0));
  if (window && w->composition_ && !w->composition_->attach(window)) {
    // Without its visual tree the window would show nothing: made again for the windowed web view.
    w->composition_.reset();
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    window = make(ex_style);
  }
  if (!window) return "cannot create the window \"" + options.label + "\" (error " + std::to_string(GetLastError()) + ")";
  if (!options.closable) EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  if (!options.decorations && options.resizable && !is_overlay(options))
    w->edges_ = std::make_unique<ResizeEdges>(window);
  w->place_and_show();
  w->start_web_view();
  return w;
}

WebWindow::~WebWindow() {
  release_web_view();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void WebWindow::place_and_show() {
  const UINT dpi = dpi_of(window_);
  RECT size{0, 0, physical(options_.width, dpi), physical(options_.height, dpi)};
  if (options_.decorations)
    AdjustWindowRectExForDpi(&size, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)), dpi);
  const int width = size.right - size.left, height = size.bottom - size.top;
  RECT now{};
  GetWindowRect(window_, &now);
  int x = now.left, y = now.top;
  if (options_.centered) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
      x = monitor.rcWork.left + (monitor.rcWork.right - monitor.rcWork.left - width) / 2;
      y = monitor.rcWork.top + (monitor.rcWork.bottom - monitor.rcWork.top - height) / 2;
    }
  }
  // The frame is measured anew, so the client area takes its frameless form from the start.
  SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);

  if (HICON icon = shell_.icon()) {
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  if (options_.theme == Theme::Dark) {
    BOOL dark = TRUE;
    DwmSetWindowAttribute(window_, kDarkModeAttribute, &dark, sizeof(dark));
  }
  if (options_.transparent && !options_.decorations && !composition_) {
    // The whole client area becomes frame: what the page leaves unpainted shows what lies below,
    // and the frame keeps the system's shadow.
    MARGINS margins{-1, -1, -1, -1};
    DwmExtendFrameIntoClientArea(window_, &margins);
  }
  // Shown once its first page has loaded (show()).
}

void WebWindow::show() {
  if (!options_.visible) return;
  if (options_.maximized) {
    ShowWindow(window_, SW_SHOWMAXIMIZED);
  } else {
    ShowWindow(window_, options_.focused ? SW_SHOW : SW_SHOWNOACTIVATE);
  }
  if (options_.focused) SetForegroundWindow(window_);
}

void WebWindow::start_web_view() {
  ICoreWebView2Environment* environment = shell_.environment();
  if (!environment) return;
  HWND window = window_;
  WebView2Shell* shell = &shell_;
  std::string label = options_.label;
  // The window may be gone when the controller arrives: it is looked up again by its handle.
  auto done = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [window](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        auto* self = IsWindow(window) ? reinterpret_cast<WebWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
        if (!self) {
          if (controller) controller->Close();
          return S_OK;
        }
        self->web_view_ready(result, controller);
        return S_OK;
      });
  if (composition_) {
    if (auto three = Com<ICoreWebView2Environment>::share(environment).query<ICoreWebView2Environment3>(
            IID_ICoreWebView2Environment3)) {
      auto composed = make_handler<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler,
          [window](HRESULT result, ICoreWebView2CompositionController* controller) -> HRESULT {
            auto* self =
                IsWindow(window) ? reinterpret_cast<WebWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
            if (!self) {
              if (auto c = Com<ICoreWebView2CompositionController>::share(controller)
                               .query<ICoreWebView2Controller>(IID_ICoreWebView2Controller))
                c->Close();
              return S_OK;
            }
            self->composition_ready(result, controller);
            return S_OK;
          });
      const HRESULT started = three->CreateCoreWebView2CompositionController(window_, composed.get());
      if (FAILED(started))
        shell_.window_failed(*this, web_view_failure_text(label, "WebView2 could not create its web view (error " +
                                                                     hresult_words(started) + ")"));
      return;
    }
    std::fprintf(stderr,
                 "the WebView2 runtime is too old to draw into a visual: window \"%s\" gets a windowed web view, "
                 "which may show nothing in it\n",
                 label.c_str());
  }
  const HRESULT started = create_controller(environment, done.get());
  if (FAILED(started))
    shell_.window_failed(*this, web_view_failure_text(label, "WebView2 could not create its web view (error " +
                                                                 hresult_words(started) + ")"));
  (void)shell;
}

void WebWindow::composition_ready(HRESULT result, ICoreWebView2CompositionController* controller) {
  Com<ICoreWebView2Controller> plain;
  if (SUCCEEDED(result) && controller) {
    // The web view draws into our visual, which takes effect with the commit; no mouse input is
    // forwarded, so every click goes to the window below.
    result = controller->put_RootVisualTarget(composition_->visual());
    if (SUCCEEDED(result)) result = composition_->commit();
    plain = Com<ICoreWebView2CompositionController>::share(controller).query<ICoreWebView2Controller>(
        IID_ICoreWebView2Controller);
    if (FAILED(result) && plain) plain->Close();
  }
  web_view_ready(result, SUCCEEDED(result) ? plain.get() : nullptr);
}

void WebWindow::web_view_ready(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    return shell_.window_failed(*this, web_view_failure_text(options_.label, "WebView2 could not create its web view (error " +
                                                                                 hresult_words(FAILED(result) ? result : E_POINTER) + ")"));
  }
  controller_ = Com<ICoreWebView2Controller>::share(controller);
  if (HRESULT got = controller_->get_CoreWebView2(view_.put()); FAILED(got) || !view_) {
    release_web_view();
    return shell_.window_failed(*this, web_view_failure_text(options_.label, "WebView2 gave no web view (error " +
                                                                                 hresult_words(FAILED(got) ? got : E_POINTER) + ")"));
  }
  if (options_.transparent) {
    if (auto c2 = controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2))
      c2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
  }
  // Files dropped from outside do nothing; drag and drop inside the page is the page's own.
  if (auto c4 = controller_.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4)) c4->put_AllowExternalDrop(FALSE);

  bool native_drag = false;
  Com<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(options_.zoom_hotkeys ? TRUE : FALSE);
    settings->put_AreHostObjectsAllowed(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    if (auto s3 = settings.query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3))
      s3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    if (auto s4 = settings.query<ICoreWebView2Settings4>(IID_ICoreWebView2Settings4)) {
      s4->put_IsGeneralAutofillEnabled(options_.autofill ? TRUE : FALSE);
      s4->put_IsPasswordAutosaveEnabled(FALSE);
    }
    if (auto s5 = settings.query<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5)) s5->put_IsPinchZoomEnabled(FALSE);
    if (auto s6 = settings.query<ICoreWebView2Settings6>(IID_ICoreWebView2Settings6))
      s6->put_IsSwipeNavigationEnabled(FALSE);
    // The runtime moves the window by the page's own app regions (the header is
    // "-webkit-app-region: drag"), with the system's title-bar behaviour.
    if (auto s9 = settings.query<ICoreWebView2Settings9>(IID_ICoreWebView2Settings9))
      native_drag = SUCCEEDED(s9->put_IsNonClientRegionSupportEnabled(TRUE));
  }

  EventRegistrationToken token{};
  // A handler that did not register leaves the page without a rule it relies on (the refusal of
  // other addresses among them): the window fails instead of running without it.
  bool ok = registered("the handler of NavigationStarting", view_->add_NavigationStarting(
      make_handler<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            CoString uri;
            if (FAILED(args->get_Uri(uri.put())) || !origin_asset_path(narrow(uri.str()))) args->put_Cancel(TRUE);
            return S_OK;
          })
          .get(),
      &token));
  ok = ok && registered("the handler of NewWindowRequested", view_->add_NewWindowRequested(
      make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            // Handled without a new web view: no window opens.
            args->put_Handled(TRUE);
            return S_OK;
          })
          .get(),
      &token));
  const std::wstring filter = wide(std::string(kOrigin) + "/*");
  ok = ok && registered("the filter of the program's own address",
                        view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
  ok = ok && registered("the handler of WebResourceRequested", view_->add_WebResourceRequested(
      make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            serve(args);
            return S_OK;
          })
          .get(),
      &token));
  ok = ok && registered("the handler of WebMessageReceived", view_->add_WebMessageReceived(
      make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            // Only the program's own pages may call; the navigation rules keep any other page out,
            // and this holds even if one got in.
            CoString source;
            if (FAILED(args->get_Source(source.put())) || !origin_asset_path(narrow(source.str()))) return S_OK;
            CoString text;
            if (FAILED(args->TryGetWebMessageAsString(text.put()))) return S_OK;
            shell_.page_message(*this, narrow(text.str()));
            return S_OK;
          })
          .get(),
      &token));
  ok = ok && registered("the handler of NavigationCompleted", view_->add_NavigationCompleted(
      make_handler<ICoreWebView2NavigationCompletedEventHandler>(
          IID_ICoreWebView2NavigationCompletedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
            BOOL success = FALSE;
            COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
            if (FAILED(args->get_IsSuccess(&success))) success = FALSE;
            if (!success) args->get_WebErrorStatus(&status);
            navigation_completed(success, status);
            return S_OK;
          })
          .get(),
      &token));
  ok = ok && registered("the handler of ProcessFailed", view_->add_ProcessFailed(
      make_handler<ICoreWebView2ProcessFailedEventHandler>(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
            if (SUCCEEDED(args->get_ProcessFailedKind(&kind))) process_failed(kind);
            return S_OK;
          })
          .get(),
      &token));
  if (!ok) return;

  controller_->put_IsVisible(TRUE);
  fit_web_view();
  if (edges_) edges_->place();
  if (GetForegroundWindow() == window_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);

  // The page is loaded only once its prelude is in place, so the label exists before any script of
  // the page runs.
  HWND window = window_;
  const std::wstring script = wide(prelude_script(options_.label, !native_drag));
  const std::wstring address = wide(page_address(options_.page));
  registered("the script that connects the page", view_->AddScriptToExecuteOnDocumentCreated(
      script.c_str(), make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                          IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                          [window, address](HRESULT result, LPCWSTR) -> HRESULT {
                            auto* self = IsWindow(window)
                                             ? reinterpret_cast<WebWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))
                                             : nullptr;
                            if (!self || !self->view_) return S_OK;
                            if (self->registered("the script that connects the page", result))
                              self->registered("the navigation to the page", self->view_->Navigate(address.c_str()));
                            return S_OK;
                          })
                          .get()));
}

void WebWindow::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  Com<ICoreWebView2WebResourceRequest> request;
  CoString uri;
  if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(uri.put()))) return;
  const auto path = origin_asset_path(narrow(uri.str()));
  const AssetTable::Entry* entry = path ? shell_.config().assets.find(*path) : nullptr;
  std::optional<std::string> body = entry ? decompress_asset(*entry) : std::nullopt;
  int status = 200;
  const wchar_t* reason = L"OK";
  std::wstring headers;
  if (!entry) {
    status = 404;
    reason = L"Not Found";
    body = std::string("no such page file");
    headers = L"Content-Type: text/plain";
  } else if (!body) {
    status = 500;
    reason = L"Internal Server Error";
    body = std::string("damaged page file");
    headers = L"Content-Type: text/plain";
  } else {
    headers = L"Content-Type: " + wide(media_type_for(*path));
  }
  Com<IStream> stream = Com<IStream>::adopt(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(body->data()), static_cast<UINT>(body->size())));
  if (!stream) return;
  Com<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(shell_.environment()->CreateWebResourceResponse(stream.get(), status, reason, headers.c_str(),
                                                               response.put())))
    args->put_Response(response.get());
}

void WebWindow::post_json(const std::wstring& json) {
  if (view_) view_->PostWebMessageAsJson(json.c_str());
}

void WebWindow::release_web_view() {
  view_.reset();
  if (controller_) {
    controller_->Close();
    controller_.reset();
  }
}

void WebWindow::destroy() {
  release_web_view();
  if (window_) DestroyWindow(window_);
}



void WebWindow::make_click_through() {
  const LONG_PTR ex_style = GetWindowLongPtrW(window_, GWL_EXSTYLE);
  SetWindowLongPtrW(window_, GWL_EXSTYLE, ex_style | WS_EX_LAYERED | WS_EX_TRANSPARENT);
  SetLayeredWindowAttributes(window_, 0, 255, LWA_ALPHA);
}

void WebWindow::begin_move() {
  // The request comes after the press has travelled through the page: move only while the primary
  // button is still down, or a quick click would leave the window following the pointer.
  const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  if (!(GetAsyncKeyState(primary) & 0x8000)) return;
  POINT at{};
  GetCursorPos(&at);
  ReleaseCapture();
  PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
}

void WebWindow::fit_web_view() {
  if (!controller_) return;
  RECT client{};
  GetClientRect(window_, &client);
  controller_->put_Bounds(client);
}

LRESULT WebWindow::hit_test(LPARAM lparam) {
  // A frameless window keeps its system resize borders, measured inside its edges.
  if (options_.decorations || !options_.resizable) return HTCLIENT;
  return resize_band_hit(window_, {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
}

LRESULT CALLBACK WebWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<WebWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WebWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

LRESULT WebWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCALCSIZE:
      if (!options_.decorations) {
        // The client area is the whole window (the rectangle given is left as it is, for both
        // forms of the message); a maximised window reaches past the monitor by its frame, which
        // is taken back here.
        if (wparam && IsZoomed(window_)) {
          auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
          const int border = frame_thickness(dpi_of(window_));
          params->rgrc[0].left += border;
          params->rgrc[0].top += border;
          params->rgrc[0].right -= border;
          params->rgrc[0].bottom -= border;
        }
        return 0;
      }
      break;
    case WM_NCHITTEST:
      if (!options_.decorations) return hit_test(lparam);
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      const UINT dpi = dpi_of(window_);
      if (options_.min_width) info->ptMinTrackSize.x = physical(*options_.min_width, dpi);
      if (options_.min_height) info->ptMinTrackSize.y = physical(*options_.min_height, dpi);
      if (options_.max_width) info->ptMaxTrackSize.x = physical(*options_.max_width, dpi);
      if (options_.max_height) info->ptMaxTrackSize.y = physical(*options_.max_height, dpi);
      return 0;
    }
    case WM_SIZE:
      follow_size(wparam);
      if (edges_) edges_->place();
      break;
    case WM_PARENTNOTIFY:
      // A child window made by the runtime goes on top: the resize band goes above it again.
      if (LOWORD(wparam) == WM_CREATE && edges_) edges_->place();
      break;
    case WM_MOVE:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      break;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ACTIVATE: {
      const bool active = LOWORD(wparam) != WA_INACTIVE;
      if (active && controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      shell_.window_event(*this, {WindowEventKind::Focused, active});
      break;
    }
    case WM_CLOSE:
      shell_.close_window(*this);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The session ends: as on a close, so the close handler stops every macro (releasing what
      // they hold) before the process goes.
      if (wparam) shell_.close_window(*this);
      return 0;
    case WM_DESTROY:
      release_web_view();
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      shell_.window_destroyed(*this);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace qm::shell::webview2
