// A window's web view from its creation to its failures: the controller made see-through from its
// first frame, the window shown once its first page has loaded, the web view hidden while the
// window is minimised, and what happens when the runtime's processes end.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "shell/webview2/web_window.hpp"
#include "shell/webview2/webview2_loader.hpp"
#include "shell/webview2/webview2_shell.hpp"

namespace qm::shell::webview2 {
namespace {

constexpr wchar_t kBackgroundVariable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";

// The names WebView2 gives its navigation errors, by value.
const char* web_error_name(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  static const char* const kNames[] = {
      "unknown error", "certificate common name is incorrect", "certificate expired",
      "client certificate contains errors", "certificate revoked", "certificate is invalid",
      "server unreachable", "timeout", "error HTTP invalid server response", "connection aborted",
      "connection reset", "disconnected", "cannot connect", "host name not resolved", "operation canceled",
      "redirect failed", "unexpected error", "valid authentication credentials required",
      "valid proxy authentication required"};
  const auto index = static_cast<std::size_t>(status);
  return index < std::size(kNames) ? kNames[index] : "an error the runtime did not name";
}

}  // namespace

void see_through_from_the_first_frame(const std::vector<WindowOptions>& windows) {
  // Where the runtime has no controller options, this variable is the only way to a transparent
  // first frame, and it is read when the environment is made. It covers every web view of the
  // process, so it is set only when every configured window is see-through, and never over a
  // value the user chose.
  if (windows.empty()) return;
  for (const auto& window : windows)
    if (!window.transparent) return;
  if (GetEnvironmentVariableW(kBackgroundVariable, nullptr, 0) == 0) SetEnvironmentVariableW(kBackgroundVariable, L"0");
}

HRESULT WebWindow::create_controller(ICoreWebView2Environment* environment,
                                     ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
  // With controller options the background is transparent before the first frame is drawn; a
  // runtime without them starts from the variable set before its environment was made.
  Com<ICoreWebView2Environment10> with_options =
      Com<ICoreWebView2Environment>::share(environment).query<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
  Com<ICoreWebView2ControllerOptions> options;
  if (with_options && SUCCEEDED(with_options->CreateCoreWebView2ControllerOptions(options.put())) && options) {
    if (options_.transparent) {
      auto three = options.query<ICoreWebView2ControllerOptions3>(IID_ICoreWebView2ControllerOptions3);
      if (three) three->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{0, 0, 0, 0});
    }
    return with_options->CreateCoreWebView2ControllerWithOptions(window_, options.get(), done);
  }
  return environment->CreateCoreWebView2Controller(window_, done);
}

bool WebWindow::registered(const char* what, HRESULT result) {
  if (SUCCEEDED(result)) return true;
  if (!start_failed_) {
    start_failed_ = true;
    shell_.window_failed(*this, web_view_failure_text(options_.label, std::string("WebView2 refused ") + what + " (error " +
                                                                          hresult_words(result) + ")"));
  }
  return false;
}

void WebWindow::navigation_completed(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  if (first_page_loaded_) return;
  if (!success) {
    const auto number = std::to_string(static_cast<int>(status));
    return shell_.window_failed(*this, web_view_failure_text(options_.label, std::string("its page could not be loaded (") +
                                                                                 web_error_name(status) + ", web error " +
                                                                                 number + ")"));
  }
  first_page_loaded_ = true;
  // Shown only now: before, the window would be an empty frame with its shadow.
  show();
}

void WebWindow::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      shell_.runtime_lost(runtime_ended_text("The Microsoft Edge WebView2 Runtime's browser process ended unexpectedly"));
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      // The page is loaded again once: it reads the stored macros and settings anew ("load_state").
      // A page that fails again is not kept alive by reloading it for ever.
      if (reloads_ == 0 && view_) {
        ++reloads_;
        std::fprintf(stderr, "the page of window \"%s\" %s; it is loaded again\n", options_.label.c_str(),
                     kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ? "ended" : "stopped answering");
        registered("Reload", view_->Reload());
        return;
      }
      shell_.runtime_lost(runtime_ended_text("The page of the window \"" + options_.label + "\" ended a second time"));
    default:
      // The runtime starts its other helper processes (graphics, utilities) again by itself.
      std::fprintf(stderr, "a WebView2 helper process ended (kind %d); the runtime starts it again\n", static_cast<int>(kind));
      return;
  }
}

void WebWindow::follow_size(WPARAM kind) {
  if (!controller_) return;
  // A minimised window's client area is empty: the page keeps its last size and is hidden, so it
  // never lays itself out for a window of no size.
  if (kind == SIZE_MINIMIZED) {
    if (!minimised_) controller_->put_IsVisible(FALSE);
    minimised_ = true;
    return;
  }
  if (minimised_) {
    fit_web_view();
    controller_->put_IsVisible(TRUE);
    minimised_ = false;
    return;
  }
  fit_web_view();
}

}  // namespace qm::shell::webview2
