// The small objects of a request, a response and the event arguments the views raise.
#include "objects.hpp"

namespace standin {
namespace {

bool same_name(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                      static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

void* Deferral::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2Deferral) return static_cast<ICoreWebView2Deferral*>(this);
  return nullptr;
}
HRESULT Deferral::Complete() {
  if (HRESULT hr = enter("ICoreWebView2Deferral.Complete"); FAILED(hr)) return hr;
  completed = true;
  return S_OK;
}

Headers::Headers(std::wstring_view text) : Object("headers") {
  // "Name: value" lines separated by CR LF (or a lone LF).
  while (!text.empty()) {
    auto end = text.find(L'\n');
    std::wstring_view line = text.substr(0, end);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    auto colon = line.find(L':');
    if (colon != std::wstring_view::npos) {
      std::wstring_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == L' ') value.remove_prefix(1);
      list.emplace_back(std::wstring(line.substr(0, colon)), std::wstring(value));
    } else if (!line.empty()) {
      list.emplace_back(std::wstring(line), L"");
    }
    if (end == std::wstring_view::npos) break;
    text.remove_prefix(end + 1);
  }
}
void* Headers::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2HttpRequestHeaders)
    return static_cast<ICoreWebView2HttpRequestHeaders*>(this);
  if (riid == IID_ICoreWebView2HttpResponseHeaders) return static_cast<ICoreWebView2HttpResponseHeaders*>(this);
  return nullptr;
}
std::optional<std::wstring> Headers::find(std::wstring_view name) const {
  for (const auto& [n, v] : list)
    if (same_name(n, name)) return v;
  return std::nullopt;
}
std::string Headers::describe() const {
  std::string out;
  for (const auto& [n, v] : list) out += (out.empty() ? "" : "; ") + utf8(n.c_str()) + ": " + utf8(v.c_str());
  return out;
}
HRESULT Headers::GetHeader(LPCWSTR name, LPWSTR* value) {
  if (HRESULT hr = enter("Headers.GetHeader", name); FAILED(hr)) return hr;
  if (!name || !value) return E_POINTER;
  auto v = find(name);
  if (!v) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  *value = co_task_text(*v);
  return S_OK;
}
HRESULT Headers::Contains(LPCWSTR name, BOOL* contains) {
  if (HRESULT hr = enter("Headers.Contains", name); FAILED(hr)) return hr;
  if (!name || !contains) return E_POINTER;
  *contains = find(name).has_value();
  return S_OK;
}
HRESULT Headers::SetHeader(LPCWSTR name, LPCWSTR value) {
  if (HRESULT hr = enter("Headers.SetHeader", name, value); FAILED(hr)) return hr;
  if (!name || !value) return E_POINTER;
  for (auto& [n, v] : list)
    if (same_name(n, name)) {
      v = value;
      return S_OK;
    }
  list.emplace_back(name, value);
  return S_OK;
}
HRESULT Headers::RemoveHeader(LPCWSTR name) {
  if (HRESULT hr = enter("Headers.RemoveHeader", name); FAILED(hr)) return hr;
  if (!name) return E_POINTER;
  std::erase_if(list, [&](const auto& h) { return same_name(h.first, name); });
  return S_OK;
}
HRESULT Headers::AppendHeader(LPCWSTR name, LPCWSTR value) {
  if (HRESULT hr = enter("Headers.AppendHeader", name, value); FAILED(hr)) return hr;
  if (!name || !value) return E_POINTER;
  list.emplace_back(name, value);
  return S_OK;
}

Request::Request(std::wstring u) : Object("request"), uri(std::move(u)), headers(new Headers(L"Accept: */*")) {}
Request::~Request() { headers->Release(); }
void* Request::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2WebResourceRequest)
    return static_cast<ICoreWebView2WebResourceRequest*>(this);
  return nullptr;
}
HRESULT Request::get_Uri(LPWSTR* out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceRequest.get_Uri"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = co_task_text(uri);
  return S_OK;
}
HRESULT Request::get_Method(LPWSTR* out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceRequest.get_Method"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = co_task_text(L"GET");
  return S_OK;
}
HRESULT Request::get_Headers(ICoreWebView2HttpRequestHeaders** out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceRequest.get_Headers"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  headers->AddRef();
  *out = headers;
  return S_OK;
}

Response::Response(IStream* c, int s, std::wstring r, std::wstring_view h)
    : Object("response"), content(c), status(s), reason(std::move(r)), headers(new Headers(h)) {
  if (content) content->AddRef();
}
Response::~Response() {
  if (content) content->Release();
  headers->Release();
}
void* Response::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2WebResourceResponse)
    return static_cast<ICoreWebView2WebResourceResponse*>(this);
  return nullptr;
}
HRESULT Response::get_Content(IStream** out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceResponse.get_Content"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  if (content) content->AddRef();
  *out = content;
  return S_OK;
}
HRESULT Response::put_Content(IStream* c) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceResponse.put_Content", c); FAILED(hr)) return hr;
  if (c) c->AddRef();
  if (content) content->Release();
  content = c;
  return S_OK;
}
HRESULT Response::get_Headers(ICoreWebView2HttpResponseHeaders** out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceResponse.get_Headers"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  headers->AddRef();
  *out = headers;
  return S_OK;
}
HRESULT Response::get_StatusCode(int* out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceResponse.get_StatusCode"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = status;
  return S_OK;
}
HRESULT Response::put_StatusCode(int s) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceResponse.put_StatusCode", s); FAILED(hr)) return hr;
  status = s;
  return S_OK;
}
HRESULT Response::get_ReasonPhrase(LPWSTR* out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceResponse.get_ReasonPhrase"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = co_task_text(reason);
  return S_OK;
}
HRESULT Response::put_ReasonPhrase(LPCWSTR r) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceResponse.put_ReasonPhrase", r); FAILED(hr)) return hr;
  reason = r ? r : L"";
  return S_OK;
}

ResourceArgs::ResourceArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT c)
    : Object("resource-args"), request(new Request(std::move(uri))), context(c) {}
ResourceArgs::~ResourceArgs() {
  request->Release();
  if (response) response->Release();
  if (deferral) deferral->Release();
}
void* ResourceArgs::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2WebResourceRequestedEventArgs ||
      riid == IID_ICoreWebView2WebResourceRequestedEventArgs2)
    return static_cast<ICoreWebView2WebResourceRequestedEventArgs2*>(this);
  return nullptr;
}
HRESULT ResourceArgs::get_Request(ICoreWebView2WebResourceRequest** out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceRequestedEventArgs.get_Request"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  request->AddRef();
  *out = request;
  return S_OK;
}
HRESULT ResourceArgs::get_Response(ICoreWebView2WebResourceResponse** out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceRequestedEventArgs.get_Response"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  if (response) response->AddRef();
  *out = response;
  return S_OK;
}
HRESULT ResourceArgs::put_Response(ICoreWebView2WebResourceResponse* r) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceRequestedEventArgs.put_Response", r); FAILED(hr)) return hr;
  if (r) r->AddRef();
  if (response) response->Release();
  response = r;
  return S_OK;
}
HRESULT ResourceArgs::GetDeferral(ICoreWebView2Deferral** out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceRequestedEventArgs.GetDeferral"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  if (!deferral) deferral = new Deferral;
  deferral->AddRef();
  *out = deferral;
  return S_OK;
}
HRESULT ResourceArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) {
  if (HRESULT hr = enter("ICoreWebView2WebResourceRequestedEventArgs.get_ResourceContext"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = context;
  return S_OK;
}

NavigationStartingArgs::NavigationStartingArgs(std::wstring u, bool user, UINT64 id)
    : Object("navigation-starting-args"), uri(std::move(u)) {
  set_value<BOOL>("IsUserInitiated", user);
  set_value<BOOL>("IsRedirected", FALSE);
  set_value<BOOL>("Cancel", FALSE);
  set_value<UINT64>("NavigationId", id);
}
void* NavigationStartingArgs::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2NavigationStartingEventArgs ||
      riid == IID_ICoreWebView2NavigationStartingEventArgs2 || riid == IID_ICoreWebView2NavigationStartingEventArgs3)
    return static_cast<ICoreWebView2NavigationStartingEventArgs3*>(this);
  return nullptr;
}
HRESULT NavigationStartingArgs::get_Uri(LPWSTR* out) {
  if (HRESULT hr = enter("ICoreWebView2NavigationStartingEventArgs.get_Uri"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = co_task_text(uri);
  return S_OK;
}

NavigationCompletedArgs::NavigationCompletedArgs(bool success, int status, UINT64 id)
    : Object("navigation-completed-args") {
  set_value<BOOL>("IsSuccess", success);
  set_value<int>("HttpStatusCode", status);
  set_value<UINT64>("NavigationId", id);
  set_value<COREWEBVIEW2_WEB_ERROR_STATUS>("WebErrorStatus", success ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
                                                                      : COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED);
}
void* NavigationCompletedArgs::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2NavigationCompletedEventArgs ||
      riid == IID_ICoreWebView2NavigationCompletedEventArgs2)
    return static_cast<ICoreWebView2NavigationCompletedEventArgs2*>(this);
  return nullptr;
}

NewWindowArgs::NewWindowArgs(std::wstring u) : Object("new-window-args"), uri(std::move(u)) {
  set_value<BOOL>("Handled", FALSE);
  set_value<BOOL>("IsUserInitiated", TRUE);
}
NewWindowArgs::~NewWindowArgs() {
  if (new_window) new_window->Release();
  if (deferral) deferral->Release();
}
void* NewWindowArgs::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2NewWindowRequestedEventArgs ||
      riid == IID_ICoreWebView2NewWindowRequestedEventArgs2 || riid == IID_ICoreWebView2NewWindowRequestedEventArgs3)
    return static_cast<ICoreWebView2NewWindowRequestedEventArgs3*>(this);
  return nullptr;
}
HRESULT NewWindowArgs::get_Uri(LPWSTR* out) {
  if (HRESULT hr = enter("ICoreWebView2NewWindowRequestedEventArgs.get_Uri"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = co_task_text(uri);
  return S_OK;
}
HRESULT NewWindowArgs::put_NewWindow(ICoreWebView2* view) {
  if (HRESULT hr = enter("ICoreWebView2NewWindowRequestedEventArgs.put_NewWindow", view); FAILED(hr)) return hr;
  if (view) view->AddRef();
  if (new_window) new_window->Release();
  new_window = view;
  return S_OK;
}
HRESULT NewWindowArgs::GetDeferral(ICoreWebView2Deferral** out) {
  if (HRESULT hr = enter("ICoreWebView2NewWindowRequestedEventArgs.GetDeferral"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  if (!deferral) deferral = new Deferral;
  deferral->AddRef();
  *out = deferral;
  return S_OK;
}

MessageArgs::MessageArgs(std::wstring s, std::wstring j, std::optional<std::wstring> t)
    : Object("message-args"), source(std::move(s)), json(std::move(j)), text(std::move(t)) {}
void* MessageArgs::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2WebMessageReceivedEventArgs ||
      riid == IID_ICoreWebView2WebMessageReceivedEventArgs2)
    return static_cast<ICoreWebView2WebMessageReceivedEventArgs2*>(this);
  return nullptr;
}
HRESULT MessageArgs::get_Source(LPWSTR* out) {
  if (HRESULT hr = enter("ICoreWebView2WebMessageReceivedEventArgs.get_Source"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = co_task_text(source);
  return S_OK;
}
HRESULT MessageArgs::get_WebMessageAsJson(LPWSTR* out) {
  if (HRESULT hr = enter("ICoreWebView2WebMessageReceivedEventArgs.get_WebMessageAsJson"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = co_task_text(json);
  return S_OK;
}
HRESULT MessageArgs::TryGetWebMessageAsString(LPWSTR* out) {
  if (HRESULT hr = enter("ICoreWebView2WebMessageReceivedEventArgs.TryGetWebMessageAsString"); FAILED(hr)) return hr;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!text) return E_INVALIDARG;  // the message was not a string
  *out = co_task_text(*text);
  return S_OK;
}

}  // namespace standin
