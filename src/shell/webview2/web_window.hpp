#pragma once
// One window of the application: a Win32 top-level window hosting one WebView2 controller that shows
// a page of the program's own origin. UI thread only.
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "shell/webview2/com.hpp"
#include "shell/webview2/composition_host.hpp"
#include "shell/webview2/resize_edges.hpp"
#include "shell/webview2/webview2_sdk.hpp"
#include "shell/window.hpp"

namespace qm::shell::webview2 {

class WebView2Shell;

class WebWindow {
 public:
  // Creates and shows the window, then starts its web view; the page loads once the web view is
  // ready. The text of the failure when the window cannot be created.
  static std::variant<std::unique_ptr<WebWindow>, std::string> create(WebView2Shell& shell, const WindowOptions& options);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return options_.label; }
  const WindowOptions& options() const { return options_; }
  HWND handle() const { return window_; }
  // Sends one web message (JSON text) to the page; nothing while the web view is not ready.
  void post_json(const std::wstring& json);
  // Closes the web view (WebView2 wants Close before the last release) and destroys the window.
  void destroy();
  // Closes the web view and drops every reference to it, leaving the window.
  void release_web_view();
  void make_click_through();
  void begin_move();

  bool closing = false;
  std::vector<std::function<void(const WindowEvent&)>> listeners;

  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  WebWindow(WebView2Shell& shell, const WindowOptions& options) : shell_(shell), options_(options) {}
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  void place_and_show();
  void start_web_view();
  void composition_ready(HRESULT result, ICoreWebView2CompositionController* controller);
  void web_view_ready(HRESULT result, ICoreWebView2Controller* controller);
  void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  void fit_web_view();
  LRESULT hit_test(LPARAM lparam);
  // web_view_lifecycle.cpp
  HRESULT create_controller(ICoreWebView2Environment* environment,
                            ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done);
  bool registered(const char* what, HRESULT result);  // false (and the window failed) on an error
  void navigation_completed(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  void follow_size(WPARAM kind);
  void show();

  WebView2Shell& shell_;
  const WindowOptions options_;
  HWND window_ = nullptr;
  // Set for an overlay drawn through DirectComposition; otherwise the web view is windowed.
  std::unique_ptr<CompositionHost> composition_;
  // The resize band of a frameless, resizable window with a windowed web view.
  std::unique_ptr<ResizeEdges> edges_;
  Com<ICoreWebView2Controller> controller_;
  Com<ICoreWebView2> view_;
  bool start_failed_ = false;
  bool first_page_loaded_ = false;
  bool minimised_ = false;
  int reloads_ = 0;
};

// Where the runtime cannot be given controller options, asks for a transparent first frame through
// the environment variable, before the environment is made.
void see_through_from_the_first_frame(const std::vector<WindowOptions>& windows);

// Registers the window class of the application's windows once.
const wchar_t* web_window_class();

}  // namespace qm::shell::webview2
