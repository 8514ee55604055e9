#pragma once
// What every stand-in WebView2 object shares: its reference count, the thread it belongs to, its
// place in the registry of live objects (checked when the DLL is unloaded or the process ends),
// and the generic handling of the calls the generated stubs hand over: event registrations,
// property values, and a log line for every call.
#include "sdk.hpp"

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "log.hpp"

namespace standin {

// One live object in the registry.
class Tracked {
 public:
  explicit Tracked(const char* kind);
  virtual ~Tracked();
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  const std::string& name() const { return name_; }
  DWORD thread() const { return thread_; }
  ULONG references() const { return refs_.load(); }
  // Why this object should be gone by now, or empty when its being alive is fine.
  virtual std::string leak_reason() const { return {}; }

  // Logs the call and refuses it when it comes from a thread other than the object's own.
  HRESULT check_thread(const char* method) const;

 protected:
  std::atomic<ULONG> refs_{1};

 private:
  std::string name_;
  DWORD thread_;
};

// Logs every live object when the DLL goes; objects that should have gone are logged as leaks.
void report_live_objects(bool process_ending);

std::string format_arg(const wchar_t* text);
std::string format_arg(wchar_t* text);
std::string format_arg(const RECT& r);
std::string format_arg(const POINT& p);
std::string format_arg(const COREWEBVIEW2_COLOR& c);
std::string format_arg(const EventRegistrationToken& t);
std::string format_arg(double v);
template <class T>
std::string format_arg(const T& v) {
  if constexpr (std::is_pointer_v<T>) {
    if (!v) return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(v));
    return buffer;
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(v);
  } else {
    return "?";
  }
}

template <class... A>
std::string format_call(const char* method, const A&... args) {
  std::string line = method;
  line += "(";
  bool first = true;
  ((line += (first ? "" : ", ") + format_arg(args), first = false), ...);
  line += ")";
  return line;
}

// Values the generic put_/get_ accept: plain data and texts; interface pointers are left to the
// objects that implement them.
template <class T>
constexpr bool is_plain_value =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, RECT> || std::is_same_v<T, POINT> ||
    std::is_same_v<T, COREWEBVIEW2_COLOR> || std::is_same_v<T, HWND>;

// Set while the stand-in itself calls its objects (reading a response, say): those calls are not the
// program's and are not logged.
inline thread_local bool quiet = false;

template <class Self>
class Object : public Tracked {
 public:
  using Tracked::Tracked;

  ULONG add_ref() { return ++refs_; }
  ULONG release() {
    ULONG n = --refs_;
    if (n == 0) delete static_cast<Self*>(this);
    return n;
  }

  // Logs the call as "CALL <object> <method>(<args>)"; refuses a wrong thread.
  template <class... A>
  HRESULT enter(const char* method, const A&... args) {
    if (!quiet) log_line("CALL " + name() + " " + format_call(method, args...));
    return check_thread(method);
  }

  template <class... A>
  HRESULT standin_other(const char* method, const A&... args) {
    if (HRESULT hr = enter(method, args...); FAILED(hr)) return hr;
    log_line("UNIMPLEMENTED " + name() + " " + method);
    return E_NOTIMPL;
  }

  HRESULT standin_add(const char* method, const char* event, IUnknown* handler, EventRegistrationToken* token) {
    if (HRESULT hr = enter(method, handler, token); FAILED(hr)) return hr;
    if (!handler || !token) return E_POINTER;
    handler->AddRef();
    token->value = ++last_token_;
    handlers_[event].push_back({token->value, handler});
    return S_OK;
  }

  HRESULT standin_remove(const char* method, const char* event, EventRegistrationToken token) {
    if (HRESULT hr = enter(method, token); FAILED(hr)) return hr;
    auto& list = handlers_[event];
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->token == token.value) {
        it->handler->Release();
        list.erase(it);
        return S_OK;
      }
    return S_OK;  // WebView2 ignores an unknown token as well
  }

  template <class T>
  HRESULT standin_put(const char* method, const char* property, T value) {
    if (HRESULT hr = enter(method, value); FAILED(hr)) return hr;
    if constexpr (is_plain_value<T>) {
      set_value(property, value);
      return S_OK;
    } else if constexpr (std::is_same_v<T, const wchar_t*> || std::is_same_v<T, wchar_t*>) {
      texts_[property] = value ? value : L"";
      return S_OK;
    } else {
      log_line("UNIMPLEMENTED " + name() + " " + method);
      return E_NOTIMPL;
    }
  }

  template <class T>
  HRESULT standin_get(const char* method, const char* property, T* out) {
    if (HRESULT hr = enter(method, out); FAILED(hr)) return hr;
    if (!out) return E_POINTER;
    if constexpr (is_plain_value<T>) {
      *out = value<T>(property);
      return S_OK;
    } else if constexpr (std::is_same_v<T, wchar_t*>) {
      *out = co_task_text(text(property));
      return S_OK;
    } else {
      log_line("UNIMPLEMENTED " + name() + " " + method);
      return E_NOTIMPL;
    }
  }

  // Property values as the program set them (or as the constructor set them by default).
  template <class T>
  void set_value(const std::string& property, const T& v) {
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &v, sizeof(T));
    values_[property] = bytes;
  }
  template <class T>
  T value(const std::string& property) const {
    T v{};
    auto it = values_.find(property);
    if (it != values_.end() && it->second.size() == sizeof(T)) std::memcpy(&v, it->second.data(), sizeof(T));
    return v;
  }
  bool has_value(const std::string& property) const { return values_.count(property) != 0; }
  std::wstring text(const std::string& property) const {
    auto it = texts_.find(property);
    return it == texts_.end() ? std::wstring() : it->second;
  }

  // The registered handlers of one event, each as its own interface.
  template <class Handler>
  std::vector<Handler*> handlers(const std::string& event) const {
    std::vector<Handler*> out;
    auto it = handlers_.find(event);
    if (it != handlers_.end())
      for (const auto& h : it->second) out.push_back(static_cast<Handler*>(h.handler));
    return out;
  }
  // Raises an event: each handler holds a reference while it runs, as it may remove itself.
  template <class Handler, class Sender, class Args>
  void raise(const std::string& event, Sender* sender, Args* args) {
    auto list = handlers<Handler>(event);
    for (auto* h : list) h->AddRef();
    for (auto* h : list) {
      h->Invoke(sender, args);
      h->Release();
    }
  }
  void release_handlers() {
    for (auto& [event, list] : handlers_)
      for (auto& h : list) h.handler->Release();
    handlers_.clear();
  }

  static wchar_t* co_task_text(const std::wstring& s) {
    auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
    if (out) std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
    return out;
  }

 protected:
  ~Object() override { release_handlers(); }

 private:
  struct Registration {
    std::int64_t token;
    IUnknown* handler;
  };
  std::map<std::string, std::vector<Registration>> handlers_;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::wstring> texts_;
  std::int64_t last_token_ = 0;
};

}  // namespace standin

// IUnknown for a stand-in class: reference counting from Object, QueryInterface from the class's
// own `query(riid)` (which returns the matching interface pointer or null).
#define STANDIN_IUNKNOWN()                                                                \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {           \
    if (!out) return E_POINTER;                                                           \
    *out = query(riid);                                                                   \
    if (!*out) return E_NOINTERFACE;                                                      \
    add_ref();                                                                            \
    return S_OK;                                                                          \
  }                                                                                       \
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }                         \
  ULONG STDMETHODCALLTYPE Release() override { return release(); }
