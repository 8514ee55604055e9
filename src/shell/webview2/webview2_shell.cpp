#include "shell/webview2/webview2_shell.hpp"

#include <knownfolders.h>
#include <shlobj.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <future>

#include "shell/command_arguments.hpp"
#include "shell/webview2/page_protocol.hpp"
#include "shell/webview2/web_window.hpp"
#include "shell/webview2/wide_text.hpp"

namespace qm::shell::webview2 {
namespace {

// The window icon from the configuration's image (red, green, blue, alpha rows, top first).
HICON icon_from(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
    return nullptr;
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = static_cast<LONG>(image.width);
  header.bV5Height = -static_cast<LONG>(image.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color) return nullptr;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    out[i] = image.pixels[i + 2];
    out[i + 1] = image.pixels[i + 1];
    out[i + 2] = image.pixels[i];
    out[i + 3] = image.pixels[i + 3];
  }
  HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  if (mask) DeleteObject(mask);
  return icon;
}

// The web view's own files (cache, state) go under the user's local application-data folder, in a
// folder named after the identifier: never beside the executable, where an installed program may
// not write.
std::wstring user_data_folder(const std::string& identifier) {
  PWSTR local = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) && local) folder = local;
  CoTaskMemFree(local);
  if (folder.empty()) {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return L"";
    folder.assign(temp, length);
  }
  if (folder.back() != L'\\') folder += L'\\';
  return folder + wide(identifier);
}

std::string json_bool(bool value) { return value ? "true" : "false"; }

}  // namespace

WebView2Shell::WebView2Shell(PackagedConfig config, Callbacks callbacks, platform::Platform platform, Options options)
    : config_(std::move(config)), callbacks_(std::move(callbacks)), platform_(platform), options_(std::move(options)) {}

WebView2Shell::~WebView2Shell() = default;

void WebView2Shell::fatal(const std::string& message) { end_after_failure(message, 101); }

void WebView2Shell::runtime_lost(const std::string& message) { end_after_failure(message, 1); }

void WebView2Shell::end_after_failure(const std::string& message, int code) {
  // The web views are closed before the message box, so hardly anything can fail while it shows;
  // what still does (the box's own loop runs this thread's messages) ends the process at once.
  static bool ending = false;
  if (ending) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    ExitProcess(static_cast<UINT>(code));
  }
  ending = true;
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // The macros stop before the message waits for the user, so no key stays down behind it.
  if (options_.stop) options_.stop(app());
  if (ui_.is_current()) release_web_views();
  if (options_.tell) options_.tell(message);
  std::fflush(stdout);
  ExitProcess(static_cast<UINT>(code));
}

void WebView2Shell::window_failed(WebWindow& window, const std::string& message) {
  if (window.label() == "main") fatal(message);
  std::fprintf(stderr, "%s\n", message.c_str());
  close_window(window);
}

void WebView2Shell::run() {
  if (!ui_.adopt_current()) fatal("error while running the application: the UI thread cannot receive work");
  // WebView2 lives in a single-threaded apartment on this thread.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  auto loaded = load_webview2_loader();
  if (auto* missing = std::get_if<std::string>(&loaded)) fatal(*missing);
  loader_ = std::get<Loader>(loaded);
  if (auto missing = check_runtime(loader_)) fatal(*missing);

  if (config_.window_icon) icon_ = icon_from(*config_.window_icon);
  see_through_from_the_first_frame(config_.windows);
  const std::wstring data = user_data_folder(config_.identifier);
  auto done = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [this](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        environment_ready(result, environment);
        return S_OK;
      });
  const HRESULT started =
      loader_.create_environment(nullptr, data.empty() ? nullptr : data.c_str(), nullptr, done.get());
  if (FAILED(started)) fatal(environment_failure_text(started));
  done.reset();

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  exit_process(0);
}

void WebView2Shell::environment_ready(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) fatal(environment_failure_text(FAILED(result) ? result : E_FAIL));
  environment_ = Com<ICoreWebView2Environment>::share(environment);
  for (const auto& window : config_.windows)
    if (auto error = build_on_loop(window)) fatal("error while running the application: " + *error);
  try {
    if (callbacks_.setup) callbacks_.setup(app());
  } catch (const std::exception& e) {
    fatal(std::string("error while running the setup: ") + e.what());
  }
}

WebWindow* WebView2Shell::find(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::optional<std::string> WebView2Shell::build_on_loop(const WindowOptions& options) {
  if (find(options.label)) return "a window with the label \"" + options.label + "\" already exists";
  if (!environment_) return std::string("the web view environment is not ready");
  auto made = WebWindow::create(*this, options);
  if (auto* error = std::get_if<std::string>(&made)) return *error;
  windows_.emplace(options.label, std::move(std::get<std::unique_ptr<WebWindow>>(made)));
  return std::nullopt;
}

std::optional<std::string> WebView2Shell::emit(std::string_view event, std::string_view payload_json) {
  // Built here, sent there: the caller (the hook thread among others) never waits for the UI thread.
  std::wstring message = wide(event_message(event, payload_json));
  if (!ui_.post([this, message = std::move(message)] {
        for (auto& [label, window] : windows_) window->post_json(message);
      }))
    return std::string("the UI thread is not reachable");
  return std::nullopt;
}

void WebView2Shell::apply_ignore_cursor(WebWindow& window, bool ignore) {
  if (ignore) {
    window.make_click_through();
  } else {
    const LONG_PTR ex_style = GetWindowLongPtrW(window.handle(), GWL_EXSTYLE);
    SetWindowLongPtrW(window.handle(), GWL_EXSTYLE, ex_style & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
  }
}

void WebView2Shell::move_window(WebWindow& window, double x, double y) {
  UINT dpi = GetDpiForWindow(window.handle());
  if (!dpi) dpi = USER_DEFAULT_SCREEN_DPI;
  const double scale = static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
  SetWindowPos(window.handle(), nullptr, static_cast<int>(std::lround(x * scale)), static_cast<int>(std::lround(y * scale)),
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<MonitorInfo> WebView2Shell::monitor_of(WebWindow& window) {
  HMONITOR monitor = MonitorFromWindow(window.handle(), MONITOR_DEFAULTTONULL);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  UINT dpi = GetDpiForWindow(window.handle());
  if (!dpi) dpi = USER_DEFAULT_SCREEN_DPI;
  return MonitorInfo{static_cast<std::uint32_t>(info.rcMonitor.right - info.rcMonitor.left),
                     static_cast<std::uint32_t>(info.rcMonitor.bottom - info.rcMonitor.top),
                     static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI};
}

void WebView2Shell::spawn(std::function<void()> task) { pool_.spawn(std::move(task)); }

void WebView2Shell::release_web_views() {
  for (auto& [label, window] : windows_) window->release_web_view();
  environment_.reset();
}

void WebView2Shell::exit_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // The web views are closed first, so their browser processes end with this one; nothing else is
  // torn down under the threads that keep running.
  if (ui_.is_current()) {
    release_web_views();
  } else {
    auto released = std::make_shared<std::promise<void>>();
    auto done = released->get_future();
    if (ui_.post([this, released] {
          release_web_views();
          released->set_value();
        }))
      done.wait_for(std::chrono::seconds(2));
  }
  ExitProcess(static_cast<UINT>(code));
}

void WebView2Shell::window_event(WebWindow& window, const WindowEvent& event) {
  tell_window_event(window.label(), window.listeners, event);
}

void WebView2Shell::close_window(WebWindow& window) {
  if (begin_close(window, window.label())) window.destroy();
}

void WebView2Shell::window_destroyed(WebWindow& window) {
  window_event(window, {WindowEventKind::Destroyed, false});
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second.get() != &window) continue;
    // Its window procedure is still on the stack: the object goes once that has returned.
    WebWindow* released = it->second.release();
    windows_.erase(it);
    if (!ui_.post([released] { delete released; })) delete released;
    return;
  }
}

void WebView2Shell::page_message(WebWindow& window, const std::string& text) {
  auto message = read_page_message(text, &json_parsers());
  if (std::holds_alternative<DragRequest>(message)) return window.begin_move();
  if (auto* bad = std::get_if<BadMessage>(&message)) {
    if (bad->id) window.post_json(wide(answer_message(*bad->id, false, bad->error)));
    return;
  }
  auto& call = std::get<WebCall>(message);
  const std::uint64_t id = call.id;
  switch (route_page_call(call.call.name, window.label(), config_.grants)) {
    case CallRoute::Refused:
      return window.post_json(wide(answer_message(id, false, command_not_allowed_error(call.call.name, window.label()))));
    case CallRoute::WindowQuery:
      return answer_window_query(window, id, call.call.name);
    case CallRoute::ProgramCommand:
      break;
  }
  // The answer may come from any thread; it reaches the calling page on the UI thread, if that
  // page's window is still there.
  HWND caller = window.handle();
  Responder responder([this, caller, id](bool ok, std::string answer) {
    auto deliver = [this, caller, id, ok, answer = std::move(answer)] {
      for (auto& [label, w] : windows_)
        if (w->handle() == caller) return w->post_json(wide(answer_message(id, ok, answer)));
    };
    if (ui_.is_current()) return deliver();
    ui_.post(std::move(deliver));
  });
  CommandCall command{call.call.name, std::move(call.call.args_json), window.label(), app(), responder,
                      std::move(call.call.parsed_args)};
  const bool known = callbacks_.invoke && callbacks_.invoke(command);
  if (!known) responder.reject(command_not_found_error(command.name));
}

void WebView2Shell::answer_window_query(WebWindow& window, std::uint64_t id, const std::string& name) {
  HWND handle = window.handle();
  auto answer = [&](bool ok, const std::string& text) { window.post_json(wide(answer_message(id, ok, text))); };
  if (name == "window_title") {
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(handle)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(handle, title.data(), static_cast<int>(title.size()))));
    return answer(true, nlohmann::json(narrow(title)).dump());
  }
  if (name == "window_is_maximized") return answer(true, json_bool(IsZoomed(handle)));
  if (name == "window_is_focused") return answer(true, json_bool(GetForegroundWindow() == handle));
  if (name == "window_is_visible") return answer(true, json_bool(IsWindowVisible(handle)));
  if (name == "window_is_decorated") return answer(true, json_bool(window.options().decorations));
  if (name == "window_is_resizable")
    return answer(true, json_bool(GetWindowLongPtrW(handle, GWL_STYLE) & WS_THICKFRAME));
  answer(false, command_not_found_error(name));
}

}  // namespace qm::shell::webview2
