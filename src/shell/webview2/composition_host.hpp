#pragma once
// Visual hosting for overlay windows (the HUD): the page is drawn into a DirectComposition visual of
// our own window, so no window of the runtime lies in ours to take the mouse, and the page's alpha
// reaches the desktop through a window without a redirection bitmap. Where DirectComposition is
// missing (Wine answers E_NOTIMPL), overlays fall back to the windowed web view, and the program
// says so once on standard error. UI thread only.
#include <windows.h>
#include <dcomp.h>

#include <memory>

#include "shell/webview2/com.hpp"
#include "shell/window.hpp"

namespace qm::shell::webview2 {

// A see-through, frameless window without a taskbar button: drawn over other programs, never
// taking their clicks.
bool is_overlay(const WindowOptions& options);

class CompositionHost {
 public:
  // The device, or null when DirectComposition is not available.
  static std::unique_ptr<CompositionHost> create();
  // Binds a visual tree to the window (made with WS_EX_NOREDIRECTIONBITMAP); false on failure, said
  // on standard error.
  bool attach(HWND window);
  // The visual the web view draws into (for put_RootVisualTarget).
  IUnknown* visual() const { return visual_.get(); }
  // Makes the tree, with the web view's visual in it, take effect.
  HRESULT commit() { return device_->Commit(); }

 private:
  Com<IDCompositionDevice> device_;
  Com<IDCompositionTarget> target_;
  Com<IDCompositionVisual> visual_;
};

}  // namespace qm::shell::webview2
