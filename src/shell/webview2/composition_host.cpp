#include "shell/webview2/composition_host.hpp"

#include <cstdio>

namespace qm::shell::webview2 {
namespace {

// IDCompositionDevice's identifier (GCC does not read it from the header's declaration).
constexpr IID kDeviceIid = {0xc37ea93a, 0xe7aa, 0x450d, {0xb1, 0x6f, 0x97, 0x46, 0xcb, 0x04, 0x07, 0xf3}};

void say_fallback(const char* step, HRESULT result) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr,
               "DirectComposition is not available (%s answered 0x%08lX): windows over other programs, such as "
               "the HUD, are drawn by the windowed web view instead, which may take clicks meant for the "
               "windows below\n",
               step, static_cast<unsigned long>(result));
  std::fflush(stderr);
}

}  // namespace

bool is_overlay(const WindowOptions& options) {
  return options.transparent && !options.decorations && options.skip_taskbar;
}

std::unique_ptr<CompositionHost> CompositionHost::create() {
  std::unique_ptr<CompositionHost> host(new CompositionHost);
  // No rendering device of our own: the web view brings its content.
  const HRESULT made = DCompositionCreateDevice2(nullptr, kDeviceIid,
                                                 reinterpret_cast<void**>(host->device_.put()));
  if (FAILED(made) || !host->device_) {
    say_fallback("DCompositionCreateDevice2", FAILED(made) ? made : E_POINTER);
    return nullptr;
  }
  return host;
}

bool CompositionHost::attach(HWND window) {
  HRESULT result = device_->CreateTargetForHwnd(window, TRUE, target_.put());
  const char* step = "IDCompositionDevice::CreateTargetForHwnd";
  if (SUCCEEDED(result)) {
    step = "IDCompositionDevice::CreateVisual";
    result = device_->CreateVisual(visual_.put());
  }
  if (SUCCEEDED(result)) {
    step = "IDCompositionTarget::SetRoot";
    result = target_->SetRoot(visual_.get());
  }
  if (FAILED(result)) say_fallback(step, result);
  return SUCCEEDED(result);
}

}  // namespace qm::shell::webview2
