// The stand-in DirectComposition: a device that makes targets and visuals, each call logged as
// "DCOMP <object> <call>" into the stand-in loader's record (QM_STANDIN_DIR\standin.log), in the
// order the program makes them. What the real one refuses is refused: a window of another process,
// a second target of the same kind on one window, a visual that is not its own.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <dcomp.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

#include "log.hpp"

namespace {

using standin::log_line;

// The interfaces' identifiers (GCC does not read them from the header's declarations).
constexpr IID kDeviceIid = {0xc37ea93a, 0xe7aa, 0x450d, {0xb1, 0x6f, 0x97, 0x46, 0xcb, 0x04, 0x07, 0xf3}};
constexpr IID kTargetIid = {0xeacdd04c, 0x117e, 0x4e17, {0x88, 0xf4, 0xd1, 0xb1, 0x2b, 0x0e, 0x3d, 0x89}};
constexpr IID kVisualIid = {0x4d93059d, 0x097b, 0x4651, {0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3}};

// Its codes, from the DirectComposition documentation.
constexpr HRESULT kWindowAlreadyComposed = static_cast<HRESULT>(0x88980801);
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x88980802);

std::string pointer(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

template <class Interface, const IID& kIid>
class Unknown : public Interface {
 public:
  explicit Unknown(std::string name) : name_(std::move(name)) {}
  virtual ~Unknown() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == kIid) *out = static_cast<Interface*>(this);
    if (!*out) return E_NOINTERFACE;
    this->AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  const std::string& name() const { return name_; }

 protected:
  HRESULT not_built(const char* method) {
    log_line("DCOMP " + name_ + " " + method + " UNIMPLEMENTED");
    return E_NOTIMPL;
  }

 private:
  std::string name_;
  std::atomic<ULONG> refs_{1};
};

class Visual final : public Unknown<IDCompositionVisual, kVisualIid> {
 public:
  explicit Visual(int n) : Unknown("visual" + std::to_string(n)) {}
  HRESULT STDMETHODCALLTYPE SetOffsetX(IDCompositionAnimation*) override { return not_built("SetOffsetX"); }
  HRESULT STDMETHODCALLTYPE SetOffsetX(float) override { return not_built("SetOffsetX"); }
  HRESULT STDMETHODCALLTYPE SetOffsetY(IDCompositionAnimation*) override { return not_built("SetOffsetY"); }
  HRESULT STDMETHODCALLTYPE SetOffsetY(float) override { return not_built("SetOffsetY"); }
  HRESULT STDMETHODCALLTYPE SetTransform(IDCompositionTransform*) override { return not_built("SetTransform"); }
  HRESULT STDMETHODCALLTYPE SetTransform(const D2D_MATRIX_3X2_F&) override { return not_built("SetTransform"); }
  HRESULT STDMETHODCALLTYPE SetTransformParent(IDCompositionVisual*) override { return not_built("SetTransformParent"); }
  HRESULT STDMETHODCALLTYPE SetEffect(IDCompositionEffect*) override { return not_built("SetEffect"); }
  HRESULT STDMETHODCALLTYPE SetBitmapInterpolationMode(DCOMPOSITION_BITMAP_INTERPOLATION_MODE) override {
    return not_built("SetBitmapInterpolationMode");
  }
  HRESULT STDMETHODCALLTYPE SetBorderMode(DCOMPOSITION_BORDER_MODE) override { return not_built("SetBorderMode"); }
  HRESULT STDMETHODCALLTYPE SetClip(IDCompositionClip*) override { return not_built("SetClip"); }
  HRESULT STDMETHODCALLTYPE SetClip(const D2D_RECT_F&) override { return not_built("SetClip"); }
  // The web view sets its own content into the visual it is given (the runtime's side, not ours).
  HRESULT STDMETHODCALLTYPE SetContent(IUnknown*) override { return not_built("SetContent"); }
  HRESULT STDMETHODCALLTYPE AddVisual(IDCompositionVisual*, BOOL, IDCompositionVisual*) override {
    return not_built("AddVisual");
  }
  HRESULT STDMETHODCALLTYPE RemoveVisual(IDCompositionVisual*) override { return not_built("RemoveVisual"); }
  HRESULT STDMETHODCALLTYPE RemoveAllVisuals() override { return not_built("RemoveAllVisuals"); }
  HRESULT STDMETHODCALLTYPE SetCompositeMode(DCOMPOSITION_COMPOSITE_MODE) override {
    return not_built("SetCompositeMode");
  }
};

class Target final : public Unknown<IDCompositionTarget, kTargetIid> {
 public:
  explicit Target(int n) : Unknown("target" + std::to_string(n)) {}
  ~Target() override {
    if (root_) root_->Release();
  }
  HRESULT STDMETHODCALLTYPE SetRoot(IDCompositionVisual* visual) override {
    Visual* own = nullptr;
    if (visual && FAILED(visual->QueryInterface(kVisualIid, reinterpret_cast<void**>(&own)))) {
      log_line("DCOMP " + name() + " SetRoot(foreign visual) refused");
      return E_INVALIDARG;
    }
    if (root_) root_->Release();
    root_ = own;
    log_line("DCOMP " + name() + " SetRoot(" + (own ? own->name() : std::string("null")) + ")");
    return S_OK;
  }

 private:
  Visual* root_ = nullptr;
};

class Device final : public Unknown<IDCompositionDevice, kDeviceIid> {
 public:
  explicit Device(int n) : Unknown("device" + std::to_string(n)) {}
  HRESULT STDMETHODCALLTYPE Commit() override {
    log_line("DCOMP " + name() + " Commit");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WaitForCommitCompletion() override {
    log_line("DCOMP " + name() + " WaitForCommitCompletion");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameStatistics(DCOMPOSITION_FRAME_STATISTICS*) override {
    return not_built("GetFrameStatistics");
  }
  HRESULT STDMETHODCALLTYPE CreateTargetForHwnd(HWND window, BOOL topmost, IDCompositionTarget** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    const auto exstyle = static_cast<unsigned long long>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    char head[128];
    std::snprintf(head, sizeof head, "(%p, topmost=%d) exstyle=0x%08llx title=", static_cast<void*>(window),
                  topmost ? 1 : 0, exstyle);
    std::string call = "DCOMP " + name() + " CreateTargetForHwnd" + head + standin::json_text(standin::utf8(title));
    if (!IsWindow(window) || process != GetCurrentProcessId()) {
      log_line(call + " refused: not a window of this process");
      return IsWindow(window) ? kAccessDenied : E_INVALIDARG;
    }
    const auto key = std::make_pair(window, topmost != FALSE);
    if (targets_[key]) {
      log_line(call + " refused: the window has that target already");
      return kWindowAlreadyComposed;
    }
    targets_[key] = true;
    auto* target = new Target(++made_);
    log_line(call + " -> " + target->name());
    *out = target;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual** out) override {
    if (!out) return E_POINTER;
    auto* visual = new Visual(++made_);
    log_line("DCOMP " + name() + " CreateVisual -> " + visual->name());
    *out = visual;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateSurface(UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE, IDCompositionSurface**) override {
    return not_built("CreateSurface");
  }
  HRESULT STDMETHODCALLTYPE CreateVirtualSurface(UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE,
                                                 IDCompositionVirtualSurface**) override {
    return not_built("CreateVirtualSurface");
  }
  HRESULT STDMETHODCALLTYPE CreateSurfaceFromHandle(HANDLE, IUnknown**) override {
    return not_built("CreateSurfaceFromHandle");
  }
  HRESULT STDMETHODCALLTYPE CreateSurfaceFromHwnd(HWND, IUnknown**) override { return not_built("CreateSurfaceFromHwnd"); }
  HRESULT STDMETHODCALLTYPE CreateTranslateTransform(IDCompositionTranslateTransform**) override {
    return not_built("CreateTranslateTransform");
  }
  HRESULT STDMETHODCALLTYPE CreateScaleTransform(IDCompositionScaleTransform**) override {
    return not_built("CreateScaleTransform");
  }
  HRESULT STDMETHODCALLTYPE CreateRotateTransform(IDCompositionRotateTransform**) override {
    return not_built("CreateRotateTransform");
  }
  HRESULT STDMETHODCALLTYPE CreateSkewTransform(IDCompositionSkewTransform**) override {
    return not_built("CreateSkewTransform");
  }
  HRESULT STDMETHODCALLTYPE CreateMatrixTransform(IDCompositionMatrixTransform**) override {
    return not_built("CreateMatrixTransform");
  }
  HRESULT STDMETHODCALLTYPE CreateTransformGroup(IDCompositionTransform**, UINT, IDCompositionTransform**) override {
    return not_built("CreateTransformGroup");
  }
  HRESULT STDMETHODCALLTYPE CreateTranslateTransform3D(IDCompositionTranslateTransform3D**) override {
    return not_built("CreateTranslateTransform3D");
  }
  HRESULT STDMETHODCALLTYPE CreateScaleTransform3D(IDCompositionScaleTransform3D**) override {
    return not_built("CreateScaleTransform3D");
  }
  HRESULT STDMETHODCALLTYPE CreateRotateTransform3D(IDCompositionRotateTransform3D**) override {
    return not_built("CreateRotateTransform3D");
  }
  HRESULT STDMETHODCALLTYPE CreateMatrixTransform3D(IDCompositionMatrixTransform3D**) override {
    return not_built("CreateMatrixTransform3D");
  }
  HRESULT STDMETHODCALLTYPE CreateTransform3DGroup(IDCompositionTransform3D**, UINT, IDCompositionTransform3D**) override {
    return not_built("CreateTransform3DGroup");
  }
  HRESULT STDMETHODCALLTYPE CreateEffectGroup(IDCompositionEffectGroup**) override {
    return not_built("CreateEffectGroup");
  }
  HRESULT STDMETHODCALLTYPE CreateRectangleClip(IDCompositionRectangleClip**) override {
    return not_built("CreateRectangleClip");
  }
  HRESULT STDMETHODCALLTYPE CreateAnimation(IDCompositionAnimation**) override { return not_built("CreateAnimation"); }
  HRESULT STDMETHODCALLTYPE CheckDeviceState(BOOL* valid) override {
    if (!valid) return E_POINTER;
    *valid = TRUE;
    return S_OK;
  }

 private:
  // Each window takes one target above its children and one below, per device here (the real
  // one counts them for the whole system).
  std::map<std::pair<HWND, bool>, bool> targets_;
  int made_ = 0;
};

HRESULT create_device(const char* how, IUnknown* rendering, REFIID iid, void** out) {
  static std::atomic<int> devices{0};
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* device = new Device(++devices);
  log_line(std::string("DCOMP ") + how + "(" + (rendering ? pointer(rendering) : "null") + ") -> " + device->name());
  const HRESULT result = device->QueryInterface(iid, out);
  if (FAILED(result)) log_line("DCOMP " + device->name() + " asked for an interface it does not have");
  device->Release();
  return result;
}

}  // namespace

extern "C" {

HRESULT WINAPI DCompositionCreateDevice(IDXGIDevice* dxgi, REFIID iid, void** out) {
  return create_device("DCompositionCreateDevice", reinterpret_cast<IUnknown*>(dxgi), iid, out);
}

HRESULT WINAPI DCompositionCreateDevice2(IUnknown* rendering, REFIID iid, void** out) {
  return create_device("DCompositionCreateDevice2", rendering, iid, out);
}

HRESULT WINAPI DCompositionCreateDevice3(IUnknown* rendering, REFIID iid, void** out) {
  return create_device("DCompositionCreateDevice3", rendering, iid, out);
}

}  // extern "C"
