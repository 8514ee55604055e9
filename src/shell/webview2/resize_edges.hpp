#pragma once
// The resize band of a frameless, resizable window. The windowed web view puts the runtime's child
// window over the whole client area, and that child takes the mouse, so the top-level window's own
// hit test never runs there. Four thin child windows of our own lie over the edges, above the web
// view: they answer the hit test with the edge (or corner) under the pointer and hand a press to
// the top-level window, which sizes itself as with a system frame. They paint nothing, so the page
// and its see-through corners show through them. UI thread only.
#include <windows.h>

#include <array>

namespace qm::shell::webview2 {

// The width of the system's sizing frame at that DPI: the width of the band.
int frame_thickness(UINT dpi);

// The edge or corner code (HTLEFT ... HTBOTTOMRIGHT) of a point of the screen within the resize band
// of `top`, measured inside its edges; HTCLIENT elsewhere, and everywhere while it is maximised.
LRESULT resize_band_hit(HWND top, POINT screen);

class ResizeEdges {
 public:
  explicit ResizeEdges(HWND top);
  ~ResizeEdges();
  ResizeEdges(const ResizeEdges&) = delete;
  ResizeEdges& operator=(const ResizeEdges&) = delete;

  // Fits the band to the window's size (hidden while maximised or minimised) and puts it above
  // every other child window, the web view's among them.
  void place();

 private:
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND top_;
  std::array<HWND, 4> edges_{};
};

}  // namespace qm::shell::webview2
