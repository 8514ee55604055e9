#include "shell/webview2/resize_edges.hpp"

namespace qm::shell::webview2 {
namespace {

constexpr wchar_t kClassName[] = L"QuenloriaMacros.ResizeEdge";

UINT dpi_of(HWND window) {
  UINT dpi = GetDpiForWindow(window);
  return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int band_width(HWND top) { return frame_thickness(dpi_of(top)); }

}  // namespace

int frame_thickness(UINT dpi) {
  return GetSystemMetricsForDpi(SM_CXFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

LRESULT resize_band_hit(HWND top, POINT at) {
  if (IsZoomed(top) || IsIconic(top)) return HTCLIENT;
  RECT r{};
  GetWindowRect(top, &r);
  const int border = band_width(top);
  const bool left = at.x < r.left + border, right = at.x >= r.right - border;
  const bool upper = at.y < r.top + border, lower = at.y >= r.bottom - border;
  if (upper && left) return HTTOPLEFT;
  if (upper && right) return HTTOPRIGHT;
  if (lower && left) return HTBOTTOMLEFT;
  if (lower && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (upper) return HTTOP;
  if (lower) return HTBOTTOM;
  return HTCLIENT;
}

ResizeEdges::ResizeEdges(HWND top) : top_(top) {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ResizeEdges::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    // No brush and no cursor of its own: the cursor follows the hit test (the system's sizing arrows).
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  for (HWND& edge : edges_)
    edge = CreateWindowExW(WS_EX_TRANSPARENT | WS_EX_NOPARENTNOTIFY, kClassName, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0,
                           0, 0, top, nullptr, GetModuleHandleW(nullptr), nullptr);
  place();
}

ResizeEdges::~ResizeEdges() {
  for (HWND edge : edges_)
    if (edge && IsWindow(edge)) DestroyWindow(edge);
}

void ResizeEdges::place() {
  RECT client{};
  GetClientRect(top_, &client);
  const int w = client.right, h = client.bottom, b = band_width(top_);
  const bool shown = !IsZoomed(top_) && !IsIconic(top_) && w > 2 * b && h > 2 * b;
  // Top and bottom run the full width (their ends are the corners); left and right lie between.
  const RECT places[4] = {{0, 0, w, b}, {0, h - b, w, h}, {0, b, b, h - b}, {w - b, b, w, h - b}};
  for (int i = 0; i < 4; ++i) {
    if (!edges_[i]) continue;
    const RECT& r = places[i];
    SetWindowPos(edges_[i], HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
}

LRESULT CALLBACK ResizeEdges::proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCHITTEST: {
      const LRESULT code = resize_band_hit(GetParent(window), {static_cast<short>(LOWORD(lparam)),
                                                                 static_cast<short>(HIWORD(lparam))});
      // Between the band and the web view (a window grown past its band) the web view answers.
      return code == HTCLIENT ? HTTRANSPARENT : code;
    }
    case WM_NCLBUTTONDOWN:
      if (wparam >= HTLEFT && wparam <= HTBOTTOMRIGHT) {
        // The top-level window sizes itself from this edge, as from its own frame.
        ReleaseCapture();
        SendMessageW(GetParent(window), WM_NCLBUTTONDOWN, wparam, lparam);
        return 0;
      }
      break;
    case WM_NCLBUTTONDBLCLK:
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace qm::shell::webview2
