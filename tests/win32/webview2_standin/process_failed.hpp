#pragma once
// The ends of the runtime's processes, as the page script plays them ("process-failed"): a
// renderer that ends leaves its view without a page until the program loads one again; the browser
// process that ends is reported to every view.
#include "objects.hpp"

namespace standin {

class ProcessFailedArgs final : public Object<ProcessFailedArgs>,
                                public Stub_ICoreWebView2ProcessFailedEventArgs3<ProcessFailedArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  STANDIN_IUNKNOWN()
  void* query(REFIID riid);
};

void renderer_ends(WebView* view);
void browser_ends();

}  // namespace standin
