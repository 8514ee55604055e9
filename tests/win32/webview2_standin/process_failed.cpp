#include "process_failed.hpp"

namespace standin {
namespace {

void raise_on(WebView* view, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  auto* args = new ProcessFailedArgs(kind);
  view->add_ref();
  view->raise<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", view, args);
  view->release();
  args->release();
}

}  // namespace

ProcessFailedArgs::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : Object("process-failed-args") {
  set_value<COREWEBVIEW2_PROCESS_FAILED_KIND>("ProcessFailedKind", kind);
  set_value<COREWEBVIEW2_PROCESS_FAILED_REASON>("Reason", COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  set_value<int>("ExitCode", static_cast<int>(0xC0000005));
}

void* ProcessFailedArgs::query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_ICoreWebView2ProcessFailedEventArgs ||
      riid == IID_ICoreWebView2ProcessFailedEventArgs2 || riid == IID_ICoreWebView2ProcessFailedEventArgs3)
    return static_cast<ICoreWebView2ProcessFailedEventArgs3*>(this);
  return nullptr;
}

void renderer_ends(WebView* view) {
  log_line("PROCESS " + view->folder + " renderer-exited");
  view->loaded = false;  // what the page held is gone with its process
  raise_on(view, COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
}

void browser_ends() {
  log_line("PROCESS browser-exited");
  std::vector<WebView*> views;
  for (WebView* v : all_views())
    if (!v->closed) views.push_back(v);
  for (WebView* v : views) {
    v->add_ref();  // a view the program lets go of while it hears of the end stays until all have heard
    v->loaded = false;
  }
  for (WebView* v : views) raise_on(v, COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  for (WebView* v : views) v->release();
}

}  // namespace standin
