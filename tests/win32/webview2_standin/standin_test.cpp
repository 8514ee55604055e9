// The stand-in loader checked on its own: a small host program (this executable, started again as
// a child with --child=<case>) uses the loader as a shell would, well or badly, and the test reads
// what the stand-in recorded. Each case runs in a process of its own: the stand-in reports live
// objects when the process ends.
#include <gtest/gtest.h>

#include "sdk.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

// QueryInterface and reference counting for a test object of one interface.
template <class I>
class Counted : public I {
 public:
  explicit Counted(REFIID iid) : iid_(iid) {}
  virtual ~Counted() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = (riid == IID_IUnknown || riid == iid_) ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  IID iid_;
  std::atomic<ULONG> refs_{1};
};

// An event or completion handler made from a callable.
template <class I, class... A>
class Callback final : public Counted<I> {
 public:
  Callback(REFIID iid, std::function<HRESULT(A...)> f) : Counted<I>(iid), f_(std::move(f)) {}
  HRESULT STDMETHODCALLTYPE Invoke(A... a) override { return f_(a...); }

 private:
  std::function<HRESULT(A...)> f_;
};

template <class I, class... A, class F>
I* callback(REFIID iid, F f) {
  return new Callback<I, A...>(iid, std::function<HRESULT(A...)>(std::move(f)));
}

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

std::wstring exe_folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L'\\'));
}

// What the composition controller is given to draw into: here only an object that answers as a
// DirectComposition visual (IDCompositionVisual), which is all the stand-in asks of it.
class Visual final : public Counted<IUnknown> {
 public:
  Visual() : Counted(kVisualIid) {}
  static constexpr IID kVisualIid = {0x4d93059d, 0x097b, 0x4651, {0x9a, 0x60, 0xf0, 0xf2, 0x51, 0x16, 0xe2, 0xf3}};
};

constexpr wchar_t kChildClass[] = L"Standin_WidgetWin_0";

// ---- the child: a host that uses the loader ----

struct Host {
  std::string scenario;
  HWND window = nullptr;
  ICoreWebView2Environment* environment = nullptr;
  ICoreWebView2Controller* controller = nullptr;
  ICoreWebView2* view = nullptr;
  int result = 0;

  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* host = reinterpret_cast<Host*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_CLOSE && host) {
      host->finish();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  void finish() {
    if (scenario == "release-without-close") {
      // The fault under test: the controller goes without Close.
    } else if (controller) {
      controller->Close();
      if (FindWindowExW(window, nullptr, kChildClass, nullptr)) result = 26;  // Close destroys the child window
    }
    if (scenario == "leaked-reference" && view) view->AddRef();  // one reference too many
    if (view) view->Release();
    if (controller) controller->Release();
    if (environment) environment->Release();
    view = nullptr;
    controller = nullptr;
    environment = nullptr;
    PostQuitMessage(0);
  }

  bool composition() const { return scenario.rfind("composition", 0) == 0; }

  // The windowed controller's child window covers its bounds, shows while it is visible and takes
  // the mouse; the composition controller puts no window into the host.
  void check_child_window() {
    HWND child = FindWindowExW(window, nullptr, kChildClass, nullptr);
    if (composition()) {
      if (child) result = 20;
      return;
    }
    RECT bounds{10, 20, 110, 70};
    controller->put_Bounds(bounds);
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    POINT at{50, 40};
    ClientToScreen(window, &at);
    if (!child) result = 21;
    else if (!EqualRect(&r, &bounds)) result = 22;
    else if (!IsWindowVisible(child)) result = 23;
    else if (WindowFromPoint(at) != child) result = 24;
    controller->put_IsVisible(FALSE);
    if (child && IsWindowVisible(child)) result = 25;
    controller->put_IsVisible(TRUE);
    // An opaque background is painted over the bounds.
    ICoreWebView2Controller2* two = nullptr;
    if (FAILED(controller->QueryInterface(IID_ICoreWebView2Controller2, reinterpret_cast<void**>(&two)))) {
      result = 27;
      return;
    }
    two->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 200, 10, 20});
    two->Release();
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(child);
    const COLORREF painted = GetPixel(dc, 50, 25);
    ReleaseDC(child, dc);
    if (painted != RGB(200, 10, 20)) result = 28;
  }

  void on_controller() {
    check_child_window();
    controller->get_CoreWebView2(&view);
    on_view();
  }

  void on_view() {
    ICoreWebView2Settings* settings = nullptr;
    view->get_Settings(&settings);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->Release();
    EventRegistrationToken token;
    view->AddWebResourceRequestedFilter(L"http://app.invalid/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    view->add_WebResourceRequested(
        callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
              ICoreWebView2WebResourceRequest* request = nullptr;
              args->get_Request(&request);
              LPWSTR uri = nullptr;
              request->get_Uri(&uri);
              std::wstring u = uri;
              CoTaskMemFree(uri);
              request->Release();
              bool html = u.ends_with(L".html");
              std::string body = html ? "<p>page</p>\n" : "asset \x01\x02\xff";
              IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size()));
              ICoreWebView2WebResourceResponse* response = nullptr;
              environment->CreateWebResourceResponse(stream, 200, L"OK",
                                                     html ? L"Content-Type: text/html" : L"Content-Type: font/woff2",
                                                     &response);
              stream->Release();
              // Answer through a deferral, as a shell that reads its assets elsewhere would.
              ICoreWebView2Deferral* deferral = nullptr;
              args->GetDeferral(&deferral);
              args->put_Response(response);
              response->Release();
              PostMessageW(window, WM_APP, 0, reinterpret_cast<LPARAM>(deferral));
              return S_OK;
            }),
        &token);
    view->add_WebMessageReceived(
        callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
              LPWSTR json = nullptr;
              args->get_WebMessageAsJson(&json);
              std::wstring answer = L"{\"echo\":" + std::wstring(json) + L"}";
              CoTaskMemFree(json);
              if (scenario == "worker-thread") {
                // The fault under test: answering from another thread.
                HRESULT hr = S_OK;
                std::thread([&] { hr = view->PostWebMessageAsJson(answer.c_str()); }).join();
                if (hr != RPC_E_WRONG_THREAD) result = 3;
              } else {
                view->PostWebMessageAsJson(answer.c_str());
              }
              return S_OK;
            }),
        &token);
    view->add_NavigationStarting(
        callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
              LPWSTR uri = nullptr;
              args->get_Uri(&uri);
              static const wchar_t kOrigin[] = L"http://app.invalid/";
              if (wcsncmp(uri, kOrigin, wcslen(kOrigin)) != 0) args->put_Cancel(TRUE);
              CoTaskMemFree(uri);
              return S_OK;
            }),
        &token);
    view->add_NewWindowRequested(
        callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return args->put_Handled(TRUE); }),
        &token);
    view->AddScriptToExecuteOnDocumentCreated(L"window.label = 'main';", nullptr);
    view->Navigate(L"http://app.invalid/index.html");
  }

  int run() {
    HMODULE loader = LoadLibraryW((exe_folder() + L"\\WebView2Loader.dll").c_str());
    if (!loader) return 10;
    auto create = reinterpret_cast<CreateEnvironment>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions"));
    if (!create) return 11;

    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"StandinHost";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                             nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    HRESULT hr = create(nullptr, L"C:\\users\\host-data", nullptr,
        callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            [this](HRESULT, ICoreWebView2Environment* env) {
              environment = env;
              environment->AddRef();
              if (composition()) {
                // The visual-hosting controller: reached through a later environment interface,
                // and a controller as well.
                ICoreWebView2Environment3* three = nullptr;
                if (FAILED(environment->QueryInterface(IID_ICoreWebView2Environment3, reinterpret_cast<void**>(&three))))
                  return E_NOINTERFACE;
                HRESULT hr = three->CreateCoreWebView2CompositionController(
                    window, callback<ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler, HRESULT,
                                     ICoreWebView2CompositionController*>(
                                IID_ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler,
                                [this](HRESULT, ICoreWebView2CompositionController* c) {
                                  if (scenario == "composition") {
                                    auto* visual = new Visual;
                                    if (FAILED(c->put_RootVisualTarget(visual))) result = 6;
                                    visual->Release();
                                  }
                                  if (FAILED(c->QueryInterface(IID_ICoreWebView2Controller,
                                                               reinterpret_cast<void**>(&controller))))
                                    result = 5;
                                  else
                                    on_controller();
                                  return S_OK;
                                }));
                three->Release();
                return hr;
              }
              return environment->CreateCoreWebView2Controller(
                  window, callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                   ICoreWebView2Controller*>(
                              IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                              [this](HRESULT, ICoreWebView2Controller* c) {
                                controller = c;
                                controller->AddRef();
                                on_controller();
                                return S_OK;
                              }));
            }));
    if (scenario == "no-runtime") return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? 0 : 4;
    if (FAILED(hr)) return 12;

    // Bounded: the page script closes the window; a stand-in that never does must not hang the test.
    SetTimer(window, 1, 20000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.hwnd == window && msg.message == WM_TIMER) return 13;
      if (msg.hwnd == window && msg.message == WM_APP) {
        auto* deferral = reinterpret_cast<ICoreWebView2Deferral*>(msg.lParam);
        deferral->Complete();
        deferral->Release();
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return result;
  }
};

// ---- the parent: runs a case and reads the record ----

std::string read_file(const std::wstring& path) {
  std::string text;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(h);
  return text;
}

void write_file(const std::wstring& path, std::string_view text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
}

struct HostRun {
  DWORD exit_code = 259;
  std::string log;
  std::wstring dir;
  bool has(const std::string& text) const { return log.find(text) != std::string::npos; }
  std::string file(const std::wstring& relative) const { return read_file(dir + L"\\" + relative); }
};

const char* kPage =
    "alias main host\n"
    "wait-loaded main 5000\n"
    "fetch main /assets/font.woff2\n"
    "post-json main {\"cmd\":\"hello\"}\n"
    "await main 5000 \"echo\":{\"cmd\":\"hello\"}\n"
    "navigate main https://outside.example/\n"
    "new-window main https://outside.example/popup\n"
    "close main\n";

HostRun run_case(const std::string& scenario, const std::string& mode = "") {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  HostRun run;
  run.dir = std::wstring(temp) + L"standin-" + std::wstring(scenario.begin(), scenario.end()) + L"-" +
            std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(run.dir.c_str(), nullptr);
  DeleteFileW((run.dir + L"\\standin.log").c_str());
  std::wstring page = run.dir + L"\\page.txt";
  write_file(page, kPage);
  SetEnvironmentVariableW(L"QM_STANDIN_DIR", run.dir.c_str());
  SetEnvironmentVariableW(L"QM_STANDIN_PAGE", page.c_str());
  SetEnvironmentVariableW(L"QM_STANDIN_MODE", mode.empty() ? nullptr : std::wstring(mode.begin(), mode.end()).c_str());

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --child=" + std::wstring(scenario.begin(), scenario.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "cannot start the host: error " << GetLastError();
    return run;
  }
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the host did not end within 30 s";
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  GetExitCodeProcess(pi.hProcess, &run.exit_code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  run.log = run.file(L"standin.log");
  return run;
}

TEST(WebView2Standin, ServesThePageAndRecordsAWellBehavedHost) {
  for (const char* scenario : {"clean", "composition"}) {
    SCOPED_TRACE(scenario);
    HostRun run = run_case(scenario);
    ASSERT_EQ(run.exit_code, 0u) << run.log;
    EXPECT_FALSE(run.has("FAULT")) << run.log;
    EXPECT_TRUE(run.has("CALL loader CreateCoreWebView2EnvironmentWithOptions(null, \"C:\\\\users\\\\host-data\""))
        << run.log;
    EXPECT_TRUE(run.has("document-created-script 1 view1/document-created-1.js before-navigation")) << run.log;
    EXPECT_EQ(run.file(L"view1\\document-created-1.js"), "window.label = 'main';");
    // The document and the asset, through the deferral, with their types and exact bytes.
    EXPECT_TRUE(run.has("ASSET view1 /index.html status=200 type=\"text/html\" bytes=12")) << run.log;
    EXPECT_TRUE(run.has("ASSET view1 /assets/font.woff2 status=200 type=\"font/woff2\" bytes=9")) << run.log;
    EXPECT_EQ(run.file(L"view1\\served\\assets\\font.woff2"), std::string("asset \x01\x02\xff"));
    EXPECT_TRUE(run.has("PAGE view1 answer-json \"{\\\"echo\\\":{\\\"cmd\\\":\\\"hello\\\"}}\"")) << run.log;
    EXPECT_TRUE(run.has("PAGE view1 navigation-cancelled \"https://outside.example/\"")) << run.log;
    EXPECT_TRUE(run.has("PAGE view1 new-window-refused \"https://outside.example/popup\"")) << run.log;
    EXPECT_TRUE(run.has("SCRIPT-END failed-steps=0")) << run.log;
    EXPECT_TRUE(run.has("CALL settings#1 ICoreWebView2Settings.put_AreDevToolsEnabled(0)")) << run.log;
    // Everything was closed and released: nothing outlives the host.
    EXPECT_TRUE(run.has("DETACH process-exit live=0")) << run.log;
  }
}

TEST(WebView2Standin, ReportsEachFaultOfAHost) {
  struct Case {
    const char* scenario;
    const char* fault;
  } cases[] = {
      {"worker-thread", "FAULT wrong-thread webview#1 ICoreWebView2.PostWebMessageAsJson called on t"},
      {"release-without-close", "FAULT released-without-close controller#1 of view1"},
      {"leaked-reference", "FAULT leak webview#1 refs=1: its controller was closed"},
      {"composition-without-visual", "FAULT navigated-without-visual view1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    HostRun run = run_case(c.scenario);
    EXPECT_EQ(run.exit_code, 0u) << run.log;
    EXPECT_TRUE(run.has(c.fault)) << run.log;
  }
}

TEST(WebView2Standin, WithoutARuntimeTheEnvironmentFailsAsTheRealLoaderDoes) {
  HostRun run = run_case("no-runtime", "no-runtime");
  EXPECT_EQ(run.exit_code, 0u) << "the loader did not answer ERROR_FILE_NOT_FOUND\n" << run.log;
  EXPECT_TRUE(run.has("LOADER no runtime")) << run.log;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--child=", 0) == 0) {
      Host host;
      host.scenario = arg.substr(8);
      return host.run();
    }
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
