#include "shell/webview2/ui_thread.hpp"

namespace qm::shell::webview2 {
namespace {

constexpr UINT kRunQueued = WM_APP + 1;
constexpr wchar_t kClassName[] = L"QuenloriaMacros.UiThread";

}  // namespace

bool UiThread::adopt_current() {
  thread_ = GetCurrentThreadId();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &UiThread::window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (!window_) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

bool UiThread::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (!window_) return false;
  queue_.push_back(std::move(work));
  if (signalled_) return true;
  if (!PostMessageW(window_, kRunQueued, 0, 0)) {
    queue_.pop_back();
    return false;
  }
  signalled_ = true;
  return true;
}

void UiThread::run_queued() {
  // One at a time: work that runs a modal loop of its own (a window move) holds back the later
  // work instead of letting it overtake.
  for (;;) {
    std::function<void()> item;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        signalled_ = false;
        return;
      }
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    item();
  }
}

LRESULT CALLBACK UiThread::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunQueued) {
    if (auto* self = reinterpret_cast<UiThread*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->run_queued();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace qm::shell::webview2
