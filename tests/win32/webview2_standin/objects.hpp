#pragma once
// The stand-in's WebView2 objects. Each implements by hand what gives the program's calls an
// effect the tests look at; every other method comes from the generated stubs, which log it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_window.hpp"
#include "object.hpp"
#include "webview2_stubs.hpp"

namespace standin {

class Controller;
class WebView;

class Environment final : public Object<Environment>, public Stub_ICoreWebView2Environment15<Environment> {
 public:
  Environment();
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
                                                         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(
      HWND parent, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  // controller_options.cpp
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions* options,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

 private:
  // Completes the creation on this thread, as the runtime does, with the first frame's background.
  HRESULT make_controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler,
                          COREWEBVIEW2_COLOR background);
};

class Settings final : public Object<Settings>, public Stub_ICoreWebView2Settings9<Settings> {
 public:
  Settings();
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  std::string describe() const;
  bool closed = false;  // its web view was closed
  std::string leak_reason() const override { return closed ? "its web view was closed" : ""; }
};

class Deferral final : public Object<Deferral>, public Stub_ICoreWebView2Deferral<Deferral> {
 public:
  Deferral() : Object("deferral") {}
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  HRESULT STDMETHODCALLTYPE Complete() override;
  bool completed = false;
};

// Request and response headers alike: an ordered list of name and value.
class Headers final : public Object<Headers>,
                      public Stub_ICoreWebView2HttpRequestHeaders<Headers>,
                      public Stub_ICoreWebView2HttpResponseHeaders<Headers> {
 public:
  explicit Headers(std::wstring_view text = {});
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  std::optional<std::wstring> find(std::wstring_view name) const;
  std::string describe() const;
  std::vector<std::pair<std::wstring, std::wstring>> list;
};

class Request final : public Object<Request>, public Stub_ICoreWebView2WebResourceRequest<Request> {
 public:
  explicit Request(std::wstring uri);
  ~Request() override;
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;
  std::wstring uri;
  Headers* headers;
};

class Response final : public Object<Response>, public Stub_ICoreWebView2WebResourceResponse<Response> {
 public:
  Response(IStream* content, int status, std::wstring reason, std::wstring_view headers);
  ~Response() override;
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;
  IStream* content;
  int status;
  std::wstring reason;
  Headers* headers;
};

class ResourceArgs final : public Object<ResourceArgs>,
                           public Stub_ICoreWebView2WebResourceRequestedEventArgs2<ResourceArgs> {
 public:
  ResourceArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
  ~ResourceArgs() override;
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;
  Request* request;
  ICoreWebView2WebResourceResponse* response = nullptr;
  Deferral* deferral = nullptr;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
};

class NavigationStartingArgs final : public Object<NavigationStartingArgs>,
                                     public Stub_ICoreWebView2NavigationStartingEventArgs3<NavigationStartingArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, bool user, UINT64 id);
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  std::wstring uri;
};

class NavigationCompletedArgs final
    : public Object<NavigationCompletedArgs>,
      public Stub_ICoreWebView2NavigationCompletedEventArgs2<NavigationCompletedArgs> {
 public:
  NavigationCompletedArgs(bool success, int status, UINT64 id);
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
};

class NewWindowArgs final : public Object<NewWindowArgs>,
                            public Stub_ICoreWebView2NewWindowRequestedEventArgs3<NewWindowArgs> {
 public:
  explicit NewWindowArgs(std::wstring uri);
  ~NewWindowArgs() override;
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  std::wstring uri;
  ICoreWebView2* new_window = nullptr;
  Deferral* deferral = nullptr;
};

class MessageArgs final : public Object<MessageArgs>,
                          public Stub_ICoreWebView2WebMessageReceivedEventArgs2<MessageArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring json, std::optional<std::wstring> text);
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;
  std::wstring source, json;
  std::optional<std::wstring> text;
};

// What the page received from the program: web messages and scripts run in it.
struct PageAnswer {
  std::string kind;  // "json", "string" or "script"
  std::string text;
};

class WebView final : public Object<WebView>, public Stub_ICoreWebView2_29<WebView> {
 public:
  WebView(HWND parent, std::string folder);
  ~WebView() override;
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  std::string leak_reason() const override { return closed ? "its controller was closed" : ""; }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;

  // The page's side, driven by the page script (page.cpp); each logs what happened.
  // Asks for one resource as the page would; the answer is logged and kept in the output folder.
  // Returns a job that is done once the program has answered (it may defer).
  std::function<bool()> fetch(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                              std::function<void(int status)> done = {});
  void post_message(std::wstring json, std::optional<std::wstring> text);
  // A navigation the page starts itself (a link, a script): true when the program let it go on.
  bool page_navigation(const std::wstring& uri);
  void new_window(const std::wstring& uri);
  std::wstring resolve(std::string_view path) const;

  void close();
  std::string title() const;

  std::string folder;  // name of the view in the log and of its folder of outputs
  HWND parent = nullptr;
  Settings* settings;
  bool closed = false;
  bool loaded = false;
  std::wstring document;
  std::vector<PageAnswer> answers;

 private:
  struct Filter {
    std::wstring pattern;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  };
  bool filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;
  void answer(std::string kind, const wchar_t* text);
  std::vector<Filter> filters_;
  std::vector<std::wstring> scripts_;
  UINT64 navigation_ = 0;
};

class Controller final : public Object<Controller>,
                         public Stub_ICoreWebView2Controller4<Controller>,
                         public Stub_ICoreWebView2CompositionController5<Controller> {
 public:
  Controller(Environment* environment, HWND parent, bool composition, COREWEBVIEW2_COLOR background);
  ~Controller() override;
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
  std::string leak_reason() const override { return closed ? "closed, yet still referenced" : ""; }

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;
  HRESULT STDMETHODCALLTYPE put_RootVisualTarget(IUnknown* target) override;
  std::string describe() const;

  Environment* environment;
  WebView* view;
  bool composition;
  bool closed = false;
  // The windowed hosting's child window; none for the composition hosting, which draws into the
  // visual the program gives it.
  std::unique_ptr<ChildWindow> child;
  bool has_visual = false;
};

// The controller of a view (null once it is gone).
Controller* controller_of(const WebView* view);

// The views and controllers alive in this process, in the order they were made.
std::vector<WebView*>& all_views();
std::vector<Controller*>& all_controllers();
// One line on a window: title, styles, place and size, see-through and click-through state.
std::string describe_window(HWND window);

}  // namespace standin
