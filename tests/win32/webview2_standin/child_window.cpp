#include "child_window.hpp"

#include "log.hpp"

namespace standin {

const wchar_t* ChildWindow::class_name() {
  static const wchar_t kName[] = L"Standin_WidgetWin_0";
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ChildWindow::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
    wc.lpszClassName = kName;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return kName;
}

ChildWindow::ChildWindow(HWND parent, std::string view) : view_(std::move(view)) {
  // Created last, so on top of the host's other children, as the runtime's child is.
  window_ = CreateWindowExW(0, class_name(), L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!window_) {
    log_fault("child-window-not-created " + view_ + " error=" + std::to_string(GetLastError()));
    return;
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  log_line("CHILD " + view_ + " created");
}

ChildWindow::~ChildWindow() { destroy(); }

void ChildWindow::destroy() {
  if (!window_) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
  window_ = nullptr;
  log_line("CHILD " + view_ + " destroyed");
}

void ChildWindow::set_bounds(const RECT& r) {
  if (window_)
    SetWindowPos(window_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ChildWindow::set_visible(bool visible) {
  if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

void ChildWindow::set_parent(HWND parent) {
  if (window_) SetParent(window_, parent);
}

void ChildWindow::set_background(COREWEBVIEW2_COLOR color) {
  background_ = color;
  if (window_) InvalidateRect(window_, nullptr, TRUE);
}

bool ChildWindow::in_drag_region(POINT at) const {
  if (!caption_regions_ || !caption_regions_()) return false;
  ScreenToClient(window_, &at);
  UINT dpi = GetDpiForWindow(window_);
  if (!dpi) dpi = USER_DEFAULT_SCREEN_DPI;
  for (const RECT& r : drag_regions_) {
    RECT physical{MulDiv(r.left, dpi, 96), MulDiv(r.top, dpi, 96), MulDiv(r.right, dpi, 96), MulDiv(r.bottom, dpi, 96)};
    if (PtInRect(&physical, at)) return true;
  }
  return false;
}

LRESULT CALLBACK ChildWindow::proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<ChildWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle(message, wparam, lparam);
}

LRESULT ChildWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCHITTEST: {
      const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      return in_drag_region(at) ? HTCAPTION : HTCLIENT;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (wparam == HTCAPTION) {
        // The runtime moves (or on a double click maximises) the host's top-level window.
        HWND top = GetAncestor(window_, GA_ROOT);
        log_line("CHILD " + view_ + " caption-press");
        ReleaseCapture();
        PostMessageW(top, message, HTCAPTION, lparam);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      log_line("CHILD " + view_ + " press x=" + std::to_string(static_cast<short>(LOWORD(lparam))) +
               " y=" + std::to_string(static_cast<short>(HIWORD(lparam))));
      SetCapture(window_);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      ReleaseCapture();
      return 0;
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      return 0;  // the page's
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window_, &ps);
      if (background_.A != 0) {
        HBRUSH brush = CreateSolidBrush(RGB(background_.R, background_.G, background_.B));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
      }
      EndPaint(window_, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace standin
