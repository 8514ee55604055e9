#pragma once
// The options a controller is made with (ICoreWebView2Environment10): the stand-in keeps what the
// program put into them and gives the new controller their background colour from its first frame.
#include "object.hpp"
#include "webview2_stubs.hpp"

namespace standin {

class ControllerOptions final : public Object<ControllerOptions>, public Stub_ICoreWebView2ControllerOptions4<ControllerOptions> {
 public:
  ControllerOptions();
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
};

// The background a new controller starts with: the runtime's white, or what the variable
// WEBVIEW2_DEFAULT_BACKGROUND_COLOR (hexadecimal AARRGGBB or RRGGBB) asks for.
COREWEBVIEW2_COLOR first_frame_background();

}  // namespace standin
