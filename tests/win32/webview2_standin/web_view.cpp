// The web view: what the program asks of it, and what the page inside it does (page.cpp drives it).
#include <nlohmann/json.hpp>

#include "modes.hpp"
#include "objects.hpp"
#include "ui_thread.hpp"

namespace standin {
namespace {

// WebView2's filter patterns: '*' stands for any run of characters, '?' for one.
bool wildcard(const wchar_t* pattern, const wchar_t* text) {
  if (*pattern == L'\0') return *text == L'\0';
  if (*pattern == L'*') return wildcard(pattern + 1, text) || (*text && wildcard(pattern, text + 1));
  if (*text && (*pattern == L'?' || *pattern == *text)) return wildcard(pattern + 1, text + 1);
  return false;
}

// The path of an address: what follows "scheme://host", without query or fragment.
std::string uri_path(const std::wstring& uri) {
  std::string u = utf8(uri.c_str());
  auto scheme = u.find("://");
  auto start = scheme == std::string::npos ? 0 : u.find('/', scheme + 3);
  if (start == std::string::npos) return "/";
  std::string path = u.substr(start);
  return path.substr(0, path.find_first_of("?#"));
}

std::string read_stream(IStream* stream, bool* ok) {
  std::string bytes;
  *ok = true;
  if (!stream) return bytes;
  char buffer[65536];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(buffer, sizeof buffer, &got);
    bytes.append(buffer, got);
    if (FAILED(hr)) {
      *ok = false;
      break;
    }
    if (got == 0 || hr == S_FALSE) break;
  }
  return bytes;
}

}  // namespace

std::vector<WebView*>& all_views() {
  static auto* views = new std::vector<WebView*>;
  return *views;
}

WebView::WebView(HWND p, std::string f) : Object("webview"), folder(std::move(f)), parent(p), settings(new Settings) {
  all_views().push_back(this);
}

WebView::~WebView() {
  std::erase(all_views(), this);
  settings->release();
}

void* WebView::query(REFIID riid) {
  static const IID* const kViews[] = {
      &IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,  &IID_ICoreWebView2_5,
      &IID_ICoreWebView2_6,  &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,  &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10,
      &IID_ICoreWebView2_11, &IID_ICoreWebView2_12, &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15,
      &IID_ICoreWebView2_16, &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19, &IID_ICoreWebView2_20,
      &IID_ICoreWebView2_21, &IID_ICoreWebView2_22, &IID_ICoreWebView2_23, &IID_ICoreWebView2_24, &IID_ICoreWebView2_25,
      &IID_ICoreWebView2_26, &IID_ICoreWebView2_27, &IID_ICoreWebView2_28, &IID_ICoreWebView2_29};
  if (riid == IID_IUnknown) return static_cast<ICoreWebView2_29*>(this);
  for (const IID* iid : kViews)
    if (riid == *iid) return static_cast<ICoreWebView2_29*>(this);
  return nullptr;
}

std::string WebView::title() const {
  wchar_t text[256] = {};
  if (IsWindow(parent)) GetWindowTextW(parent, text, 256);
  return utf8(text);
}

void WebView::close() {
  if (closed) return;
  closed = true;
  settings->closed = true;
  release_handlers();
  log_line("VIEW " + folder + " closed");
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** out) {
  if (HRESULT hr = enter("ICoreWebView2.get_Settings"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  settings->add_ref();
  *out = settings;
  return S_OK;
}

HRESULT WebView::get_Source(LPWSTR* out) {
  if (HRESULT hr = enter("ICoreWebView2.get_Source"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = co_task_text(document.empty() ? L"about:blank" : document);
  return S_OK;
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (HRESULT hr = enter("ICoreWebView2.AddScriptToExecuteOnDocumentCreated", std::wstring(script ? script : L"").size(),
                         handler);
      FAILED(hr))
    return hr;
  if (!script) return E_POINTER;
  if (closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  scripts_.push_back(script);
  std::string file = folder + "/document-created-" + std::to_string(scripts_.size()) + ".js";
  write_output_file(file, utf8(script));
  log_line("PAGE " + folder + " document-created-script " + std::to_string(scripts_.size()) + " " + file +
           (document.empty() ? " before-navigation" : " after-navigation"));
  if (handler) {
    handler->AddRef();
    std::wstring id = L"script-" + std::to_wstring(scripts_.size());
    post_here([handler, id] {
      handler->Invoke(S_OK, id.c_str());
      handler->Release();
    });
  }
  return S_OK;
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  if (HRESULT hr = enter("ICoreWebView2.Navigate", uri); FAILED(hr)) return hr;
  if (!uri) return E_POINTER;
  if (closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (Controller* c = controller_of(this); c && c->composition && !c->has_visual)
    log_fault("navigated-without-visual " + folder + ": the composition controller has no root visual target");
  std::wstring target = uri;
  log_line("PAGE " + folder + " navigate " + json_text(utf8(uri)) + " document-created-scripts=" +
           std::to_string(scripts_.size()));
  add_ref();
  post_here([this, target] {
    auto* args = new NavigationStartingArgs(target, false, ++navigation_);
    raise<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", this, args);
    bool cancelled = args->value<BOOL>("Cancel");
    args->release();
    UINT64 id = navigation_;
    if (cancelled || closed) {
      log_line("PAGE " + folder + " navigation-cancelled " + json_text(utf8(target.c_str())));
      release();
      return;
    }
    document = target;
    loaded = false;
    if (id == 1 && mode_is(L"navigation-fails")) {
      log_line("PAGE " + folder + " load-failed " + json_text(utf8(document.c_str())) + " (mode navigation-fails)");
      auto* done = new NavigationCompletedArgs(false, 0, id);
      raise<ICoreWebView2NavigationCompletedEventHandler>("NavigationCompleted", this, done);
      done->release();
      release();
      return;
    }
    run_until_done(fetch(target, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, [this, id](int status) {
      loaded = status == 200;
      log_line("PAGE " + folder + (loaded ? " loaded " : " load-failed ") + json_text(utf8(document.c_str())));
      auto* done = new NavigationCompletedArgs(loaded, status, id);
      raise<ICoreWebView2NavigationCompletedEventHandler>("NavigationCompleted", this, done);
      done->release();
      release();
    }));
  });
  return S_OK;
}

HRESULT WebView::Reload() {
  if (HRESULT hr = enter("ICoreWebView2.Reload"); FAILED(hr)) return hr;
  if (closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (document.empty()) return S_OK;
  log_line("PAGE " + folder + " reload " + json_text(utf8(document.c_str())));
  // The same document again, as a navigation of its own (the program hears NavigationStarting).
  quiet = true;
  const HRESULT hr = Navigate(std::wstring(document).c_str());
  quiet = false;
  return hr;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
  if (HRESULT hr = enter("ICoreWebView2.NavigateToString", html); FAILED(hr)) return hr;
  log_line("PAGE " + folder + " navigate-to-string");
  return S_OK;
}

void WebView::answer(std::string kind, const wchar_t* text) {
  std::string t = utf8(text);
  log_line("PAGE " + folder + " answer-" + kind + " " + json_text(t));
  answers.push_back({std::move(kind), std::move(t)});
}

HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (HRESULT hr = enter("ICoreWebView2.ExecuteScript", script, handler); FAILED(hr)) return hr;
  if (!script) return E_POINTER;
  if (closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  answer("script", script);
  if (handler) {
    handler->AddRef();
    post_here([handler] {
      handler->Invoke(S_OK, L"null");
      handler->Release();
    });
  }
  return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
  if (HRESULT hr = enter("ICoreWebView2.PostWebMessageAsJson", json); FAILED(hr)) return hr;
  if (!json) return E_POINTER;
  if (closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  if (!nlohmann::json::accept(utf8(json))) {
    log_fault("not-json " + folder + " PostWebMessageAsJson(" + json_text(utf8(json)) + ")");
    return E_INVALIDARG;
  }
  answer("json", json);
  return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR text) {
  if (HRESULT hr = enter("ICoreWebView2.PostWebMessageAsString", text); FAILED(hr)) return hr;
  if (!text) return E_POINTER;
  if (closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  answer("string", text);
  return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (HRESULT hr = enter("ICoreWebView2.AddWebResourceRequestedFilter", uri, context); FAILED(hr)) return hr;
  if (!uri) return E_POINTER;
  filters_.push_back({uri, context});
  return S_OK;
}

HRESULT WebView::RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (HRESULT hr = enter("ICoreWebView2.RemoveWebResourceRequestedFilter", uri, context); FAILED(hr)) return hr;
  if (!uri) return E_POINTER;
  std::erase_if(filters_, [&](const Filter& f) { return f.pattern == uri && f.context == context; });
  return S_OK;
}

HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  if (HRESULT hr = enter("ICoreWebView2_22.AddWebResourceRequestedFilterWithRequestSourceKinds", uri, context, kinds);
      FAILED(hr))
    return hr;
  if (!uri) return E_POINTER;
  if (kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT) filters_.push_back({uri, context});
  return S_OK;
}

HRESULT WebView::OpenDevToolsWindow() {
  if (HRESULT hr = enter("ICoreWebView2.OpenDevToolsWindow"); FAILED(hr)) return hr;
  log_line("PAGE " + folder + " devtools-opened");
  return S_OK;
}

bool WebView::filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
  for (const auto& f : filters_)
    if ((f.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || f.context == context) &&
        wildcard(f.pattern.c_str(), uri.c_str()))
      return true;
  return false;
}

std::wstring WebView::resolve(std::string_view path) const {
  if (path.find("://") != std::string_view::npos) return wide(path);
  std::string base = utf8(document.c_str());
  auto scheme = base.find("://");
  auto end = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
  return wide(base.substr(0, end) + std::string(path));
}

std::function<bool()> WebView::fetch(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                     std::function<void(int)> done) {
  std::string path = uri_path(uri);
  if (!done) done = [](int) {};
  if (!filtered(uri, context)) {
    // A real web view would go to the network for it.
    log_line("ASSET " + folder + " " + path + " unfiltered " + json_text(utf8(uri.c_str())));
    done(0);
    return [] { return true; };
  }
  auto* args = new ResourceArgs(uri, context);
  raise<ICoreWebView2WebResourceRequestedEventHandler>("WebResourceRequested", this, args);
  double start = now_ms();
  return [this, args, path, done, start] {
    if (args->deferral && !args->deferral->completed) {
      if (now_ms() - start < 10000) return false;
      log_fault("deferral-never-completed " + folder + " " + path);
    }
    int status = 0;
    quiet = true;
    if (!args->response) {
      log_line("ASSET " + folder + " " + path + " no-response");
    } else {
      ICoreWebView2WebResourceResponse* response = args->response;
      response->get_StatusCode(&status);
      std::string type = "(none)", all;
      ICoreWebView2HttpResponseHeaders* headers = nullptr;
      if (SUCCEEDED(response->get_Headers(&headers)) && headers) {
        LPWSTR value = nullptr;
        if (SUCCEEDED(headers->GetHeader(L"Content-Type", &value)) && value) {
          type = utf8(value);
          CoTaskMemFree(value);
        }
        Headers* own = static_cast<Headers*>(headers);  // the environment makes every response
        all = own->describe();
        headers->Release();
      }
      IStream* content = nullptr;
      response->get_Content(&content);
      bool ok = true;
      std::string bytes = read_stream(content, &ok);
      if (content) content->Release();
      if (!ok) log_fault("unreadable-content " + folder + " " + path);
      std::string file = folder + "/served" + (path == "/" ? std::string("/_root") : path);
      write_output_file(file, bytes);
      log_line("ASSET " + folder + " " + path + " status=" + std::to_string(status) + " type=" + json_text(type) +
               " bytes=" + std::to_string(bytes.size()) + " headers=" + json_text(all));
    }
    quiet = false;
    args->release();
    done(status);
    return true;
  };
}

void WebView::post_message(std::wstring json, std::optional<std::wstring> text) {
  if (closed) {
    log_line("PAGE " + folder + " message-not-sent (view closed)");
    return;
  }
  if (!settings->value<BOOL>("IsWebMessageEnabled")) {
    log_line("PAGE " + folder + " message-not-sent (web messages are off)");
    return;
  }
  log_line("PAGE " + folder + " post " + json_text(utf8(json.c_str())));
  auto* args = new MessageArgs(document, std::move(json), std::move(text));
  raise<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", this, args);
  args->release();
}

bool WebView::page_navigation(const std::wstring& uri) {
  auto* args = new NavigationStartingArgs(uri, true, ++navigation_);
  raise<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", this, args);
  bool cancelled = args->value<BOOL>("Cancel");
  args->release();
  log_line("PAGE " + folder + (cancelled ? " navigation-cancelled " : " navigation-allowed ") + json_text(utf8(uri.c_str())));
  return !cancelled;
}

void WebView::new_window(const std::wstring& uri) {
  auto* args = new NewWindowArgs(uri);
  raise<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", this, args);
  bool handled = args->value<BOOL>("Handled");
  std::string outcome = args->new_window ? "new-window-into-view" : handled ? "new-window-refused" : "new-window-opened";
  if (args->deferral && !args->deferral->completed) outcome += " (deferral left open)";
  args->release();
  log_line("PAGE " + folder + " " + outcome + " " + json_text(utf8(uri.c_str())));
}

}  // namespace standin
