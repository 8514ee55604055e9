#pragma once
// The little COM the shell needs, without WRL (MinGW has none): an owning interface pointer, a
// string the callee allocated, and handler objects made from callables.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

namespace qm::shell::webview2 {

// Owns one reference. Taking a raw pointer with `adopt` keeps the reference that came with it;
// `share` adds one. (MinGW's ComPtr::Attach adds a reference where Microsoft's does not, so it is
// not used anywhere.)
template <class T>
class Com {
 public:
  Com() = default;
  Com(std::nullptr_t) {}
  static Com adopt(T* raw) {
    Com c;
    c.ptr_ = raw;
    return c;
  }
  static Com share(T* raw) {
    if (raw) raw->AddRef();
    return adopt(raw);
  }
  Com(const Com& other) : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  Com(Com&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Com& operator=(Com other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~Com() { reset(); }

  void reset() {
    if (T* p = std::exchange(ptr_, nullptr)) p->Release();
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** put() {
    reset();
    return &ptr_;
  }

  // Asks for another interface of the same object; empty when it has none.
  template <class U>
  Com<U> query(REFIID iid) const {
    Com<U> other;
    if (ptr_) ptr_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* ptr_ = nullptr;
};

// A string that a WebView2 call allocated for us; freed with CoTaskMemFree.
class CoString {
 public:
  CoString() = default;
  CoString(const CoString&) = delete;
  CoString& operator=(const CoString&) = delete;
  ~CoString() { CoTaskMemFree(text_); }
  LPWSTR* put() {
    CoTaskMemFree(text_);
    text_ = nullptr;
    return &text_;
  }
  std::wstring str() const { return text_ ? std::wstring(text_) : std::wstring(); }

 private:
  LPWSTR text_ = nullptr;
};

namespace detail {

template <class Interface, class Invoke>
class Handler;

// One object per registration: Invoke forwards to the callable. The counts are atomic since the
// runtime may release a handler from another thread.
template <class Interface, class... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final : public Interface {
 public:
  template <class F>
  Handler(REFIID iid, F&& f) : iid_(iid), call_(std::forward<F>(f)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return call_(args...); }

 private:
  IID iid_;
  std::function<HRESULT(Args...)> call_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace detail

// A handler object for `Interface` (any WebView2 completion or event handler) that runs `f` with
// Invoke's arguments and returns its HRESULT.
template <class Interface, class F>
Com<Interface> make_handler(REFIID iid, F&& f) {
  return Com<Interface>::adopt(
      new detail::Handler<Interface, decltype(&Interface::Invoke)>(iid, std::forward<F>(f)));
}

}  // namespace qm::shell::webview2
