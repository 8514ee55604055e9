#pragma once
// The window the runtime's windowed hosting puts into the host: a child of the host window covering
// the controller's bounds, which takes the mouse wherever it lies and paints the page's background
// (opaque unless that colour's alpha is 0). Where the page marks a drag region and the program has
// turned the runtime's non-client region support on, it answers as a caption and hands a press there
// to the top-level window, as the runtime does.
#include "sdk.hpp"

#include <functional>
#include <string>
#include <vector>

namespace standin {

class ChildWindow {
 public:
  // Made on the calling (UI) thread, hidden, with no size until the bounds are set.
  ChildWindow(HWND parent, std::string view);
  ~ChildWindow();
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;

  void set_bounds(const RECT& bounds);
  void set_visible(bool visible);
  void set_parent(HWND parent);
  void set_background(COREWEBVIEW2_COLOR color);
  // Whether the page's drag regions act as a caption (the setting IsNonClientRegionSupportEnabled),
  // asked at each hit test.
  void set_caption_regions(std::function<bool()> on) { caption_regions_ = std::move(on); }
  // A rectangle of the page, in logical pixels of the page, marked "-webkit-app-region: drag".
  void add_drag_region(const RECT& logical) { drag_regions_.push_back(logical); }
  void destroy();
  HWND handle() const { return window_; }

  static const wchar_t* class_name();

 private:
  static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool in_drag_region(POINT screen) const;

  HWND window_ = nullptr;
  std::string view_;
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  std::function<bool()> caption_regions_;
  std::vector<RECT> drag_regions_;
};

}  // namespace standin
