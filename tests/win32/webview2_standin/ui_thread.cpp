#include "ui_thread.hpp"

#include <memory>
#include <vector>

namespace standin {
namespace {

constexpr UINT kRun = WM_APP + 1;
constexpr UINT_PTR kTimer = 1;

struct ThreadQueue {
  HWND window = nullptr;
  std::vector<std::function<void()>> ticks;
};

thread_local ThreadQueue queue;

LRESULT CALLBACK queue_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRun) {
    auto* work = reinterpret_cast<std::function<void()>*>(lparam);
    (*work)();
    delete work;
    return 0;
  }
  if (message == WM_TIMER && wparam == kTimer) {
    // A tick may add another; run a copy.
    auto ticks = queue.ticks;
    for (auto& t : ticks) t();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND queue_window() {
  if (queue.window) return queue.window;
  static const wchar_t* kClass = L"QmStandinQueue";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = queue_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassExW(&wc);  // fails harmlessly when another thread registered it
  queue.window = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  return queue.window;
}

}  // namespace

void run_until_done(std::function<bool()> job) {
  if (job()) return;
  auto shared = std::make_shared<std::function<bool()>>(std::move(job));
  auto finished = std::make_shared<bool>(false);
  tick_here([shared, finished] {
    if (!*finished) *finished = (*shared)();
  });
}

void post_here(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  if (!PostMessageW(queue_window(), kRun, 0, reinterpret_cast<LPARAM>(boxed))) delete boxed;
}

void tick_here(std::function<void()> tick) {
  HWND window = queue_window();
  if (queue.ticks.empty()) SetTimer(window, kTimer, 10, nullptr);
  queue.ticks.push_back(std::move(tick));
}

}  // namespace standin
