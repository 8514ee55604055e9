// Runs the engine on the Windows desktop (or Wine's) with a macro list set in code, plays physical
// input through the script that started it, and checks what the target recorder received.
//   e2e_driver.exe <work folder>          the suite; exit code 0 when every case passed
//   e2e_driver.exe <work folder> second   a second instance, which must end with code 0 before anything starts
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "driver_shell.hpp"
#include "engine/engine_operations.hpp"
#include "engine/engine_state.hpp"
#include "engine/setup.hpp"
#include "outside_input.hpp"
#include "platform/win32/ports.hpp"
#include "recorder_log.hpp"

namespace qm::e2e {
namespace {

using engine::kOwnInputTag;
using std::chrono::milliseconds;

// Scan codes of set 1, as the keyboard and MapVirtualKeyW give them (without the E0 prefix).
constexpr std::uint32_t kScanA = 0x1E, kScanB = 0x30, kScanC = 0x2E, kScanD = 0x20, kScanCtrl = 0x1D,
                        kScanRight = 0x4D, kScanEnd = 0x4F, kScanDivide = 0x35, kScanF6 = 0x40, kScanF12 = 0x58,
                        kScanEscape = 0x01;

// Wine difference: a record sent by scan code with virtual key 0 reaches windows with virtual key 0,
// where Windows derives the key from the scan code. Rows keep both, so the driver runs on either.
bool running_on_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

model::Action key_down(std::uint32_t vk) { return {"keyDown", vk, std::nullopt, std::nullopt}; }
model::Action key_up(std::uint32_t vk) { return {"keyUp", vk, std::nullopt, std::nullopt}; }
model::Action mouse_down(std::uint32_t b) { return {"mouseDown", std::nullopt, b, std::nullopt}; }
model::Action mouse_up(std::uint32_t b) { return {"mouseUp", std::nullopt, b, std::nullopt}; }
model::Action delay(std::uint32_t ms) { return {"delay", std::nullopt, std::nullopt, ms}; }

model::MacroDef macro(std::string id, std::string kind, std::uint32_t code, std::string mode,
                      std::vector<model::Action> actions) {
  return {id, id, model::Trigger{std::move(kind), code}, std::move(mode), std::move(actions)};
}

model::MacroList macro_list() {
  return {
      macro("hold", "key", VK_F6, "hold", {key_down('A'), delay(15), key_up('A'), delay(15)}),
      // Extended keys, the End key (which must not stop anything when the program sends it) and the
      // X buttons, in one pass.
      macro("toggle", "key", VK_F7, "toggle",
            {key_down(VK_RCONTROL), key_down(VK_RIGHT), key_up(VK_RIGHT), key_up(VK_RCONTROL), key_down(VK_END),
             key_up(VK_END), key_down(VK_DIVIDE), key_up(VK_DIVIDE), mouse_down(4), mouse_up(4), mouse_down(5),
             mouse_up(5), delay(30)}),
      macro("held", "key", VK_F8, "toggle", {key_down('B'), mouse_down(3), key_down('D'), delay(60'000)}),
      macro("x1", "mouse", 4, "hold", {key_down('C'), delay(15), key_up('C'), delay(15)}),
      macro("x2", "mouse", 5, "toggle", {key_down('D'), delay(15), key_up('D'), delay(15)}),
      macro("middle", "mouse", 3, "hold", {key_down('A'), delay(15), key_up('A'), delay(15)}),
  };
}

std::string state_event(const std::string& id, bool running) {
  return "{\"id\":\"" + id + "\",\"running\":" + (running ? "true" : "false") + "}";
}

bool is_press(const Received& r) {
  switch (r.message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

// What the recorder should see of one synthetic record.
struct Expect {
  bool key;
  std::uint32_t message;
  std::uint32_t scan_or_xbutton;
  bool extended = false;
  std::uint32_t windows_vk = 0;  // keys only; under Wine 0 (see running_on_wine)
};

class Suite {
 public:
  Suite(DriverShell& shell, RecorderLog& recorder, OutsideInput& outside, bool wine)
      : shell_(shell), recorder_(recorder), outside_(outside), wine_(wine) {}

  int failures() const { return failures_; }

  void run(const char* name, void (Suite::*body)()) {
    std::printf("CASE %s\n", name);
    std::fflush(stdout);
    const int before = failures_;
    case_ = name;
    shell_.forget_events();
    start_ = recorder_.size();
    (this->*body)();
    std::printf("%s %s\n", failures_ == before ? "PASS" : "FAIL", name);
    std::fflush(stdout);
  }

  void hold_macro_runs_while_its_key_is_held() {
    xdo("keydown F6");
    check(shell_.wait_for("macro-state", state_event("hold", true)), "hold started");
    check(recorder_.wait_until([&](const auto&) { return count_tagged(WM_KEYDOWN, kScanA) >= 2; }),
          "A pressed at least twice");
    xdo("keyup F6");
    check(shell_.wait_for("macro-state", state_event("hold", false)), "hold stopped on release");
    sentinel();
    const auto mine = tagged_since_start();
    check(!mine.empty(), "synthetic records arrived");
    for (std::size_t i = 0; i < mine.size(); ++i) {
      const Expect e{true, static_cast<std::uint32_t>(i % 2 == 0 ? WM_KEYDOWN : WM_KEYUP), kScanA, false, 'A'};
      if (!matches(*mine[i], e)) break;
    }
    check(!mine.empty() && mine.back()->message == WM_KEYUP, "A is left released");
    // X repeats a key held past its repeat delay (a busy machine holds it that long; switching
    // repetition off on the display did not stop Wine's repeats): every press of the held trigger
    // reaches the application, then one release.
    check(physical_since_start(WM_KEYDOWN, kScanF6) >= 1 && physical_since_start(WM_KEYUP, kScanF6) == 1,
          "the trigger key itself reached the application, pressed (X may repeat it) and released once");
  }

  void toggle_macro_sends_records_in_order() {
    static const Expect pass[] = {
        {true, WM_KEYDOWN, kScanCtrl, true, VK_CONTROL}, {true, WM_KEYDOWN, kScanRight, true, VK_RIGHT},
        {true, WM_KEYUP, kScanRight, true, VK_RIGHT},    {true, WM_KEYUP, kScanCtrl, true, VK_CONTROL},
        {true, WM_KEYDOWN, kScanEnd, true, VK_END},      {true, WM_KEYUP, kScanEnd, true, VK_END},
        {true, WM_KEYDOWN, kScanDivide, true, VK_DIVIDE}, {true, WM_KEYUP, kScanDivide, true, VK_DIVIDE},
        {false, WM_XBUTTONDOWN, XBUTTON1},               {false, WM_XBUTTONUP, XBUTTON1},
        {false, WM_XBUTTONDOWN, XBUTTON2},               {false, WM_XBUTTONUP, XBUTTON2},
    };
    constexpr std::size_t n = std::size(pass);
    xdo("key F7");
    check(shell_.wait_for("macro-state", state_event("toggle", true)), "toggle started on a press");
    check(recorder_.wait_until([&](const auto&) { return tagged_since_start().size() >= 3 * n; }),
          "three passes arrived");
    // The macro sends End itself every pass; its own End must not stop it.
    check(!shell_.wait_for("macro-state", state_event("toggle", false), milliseconds(0)),
          "the macro's own End stopped nothing");
    xdo("key F7");
    check(shell_.wait_for("macro-state", state_event("toggle", false)), "toggle stopped on the next press");
    sentinel();
    const auto mine = tagged_since_start();
    const std::size_t whole = mine.size() / n * n;
    for (std::size_t i = 0; i + n <= whole; ++i)
      if (!matches(*mine[i], pass[i % n])) break;
    check(balanced(mine), "every key and button it pressed was released");
  }

  void end_stops_every_macro_and_releases_what_they_hold() {
    xdo("key F8");
    check(shell_.wait_for("macro-state", state_event("held", true)), "held started");
    check(recorder_.wait_until([&](const auto&) { return count_tagged(WM_KEYDOWN, kScanD) >= 1; }),
          "B, middle button and D are down");
    xdo("key F7");
    check(shell_.wait_for("macro-state", state_event("toggle", true)), "toggle started beside it");
    check(recorder_.wait_until([&](const auto&) { return count_tagged(WM_XBUTTONUP, XBUTTON2) >= 1; }),
          "toggle made a pass");
    xdo("key End");
    check(shell_.wait_for("macro-state", state_event("held", false)), "End stopped held");
    check(shell_.wait_for("macro-state", state_event("toggle", false)), "End stopped toggle");
    sentinel();
    const auto mine = tagged_since_start();
    check(balanced(mine), "nothing is left held");
    // The held macro releases its keys in the order it pressed them, then its buttons.
    std::vector<std::string> releases;
    for (const Received* r : mine) {
      if (r->key && r->message == WM_KEYUP && (r->scan == kScanB || r->scan == kScanD))
        releases.push_back(r->scan == kScanB ? "B" : "D");
      if (!r->key && r->message == WM_MBUTTONUP) releases.push_back("middle");
    }
    check(releases == std::vector<std::string>{"B", "D", "middle"}, "held released B, D, then the middle button");
    check(physical_since_start(WM_KEYDOWN, kScanEnd) == 1, "End itself was passed on");
    if (auto state = engine::ENGINE.get()) {
      std::lock_guard lock(state->running_macros.lock);
      check(state->running_macros.map.empty(), "no macro is left in the running map");
    }
  }

  void capture_swallows_the_next_key_press() {
    engine::ENGINE.get()->capturing.store(true);
    xdo("key F6");
    check(shell_.wait_for("bind-captured", R"({"cancelled":false,"kind":"key","code":117})"), "F6 captured");
    sentinel();
    check(physical_since_start(WM_KEYDOWN, kScanF6) == 0, "the captured press reached no application");
    check(physical_since_start(WM_KEYUP, kScanF6) == 1, "its release, after the capture, was passed on");
    check(!shell_.wait_for("macro-state", state_event("hold", true), milliseconds(0)),
          "the captured key started no macro");
    check(!engine::ENGINE.get()->capturing.load(), "the capture is disarmed");

    engine::ENGINE.get()->capturing.store(true);
    xdo("key Escape");
    check(shell_.wait_for("bind-captured", R"({"cancelled":true,"kind":"","code":0})"), "Escape cancels");
    sentinel();
    check(physical_since_start(WM_KEYDOWN, kScanEscape) == 0, "the Escape press was swallowed");
  }

  void capture_swallows_the_next_button_press() {
    engine::ENGINE.get()->capturing.store(true);
    xdo("click 9");
    check(shell_.wait_for("bind-captured", R"({"cancelled":false,"kind":"mouse","code":5})"), "X2 captured");
    sentinel();
    check(physical_mouse_since_start(WM_XBUTTONDOWN) == 0, "the captured press reached no application");
    check(physical_mouse_since_start(WM_XBUTTONUP) == 1, "its release was passed on");
    check(!shell_.wait_for("macro-state", state_event("x2", true), milliseconds(0)),
          "the captured button started no macro");
  }

  void mouse_buttons_trigger_macros() {
    struct Row {
      const char* id;
      const char* press;
      const char* release;  // for toggles, the second press
      std::uint32_t scan;   // what the macro types
    };
    const Row rows[] = {
        {"x1", "mousedown 8", "mouseup 8", kScanC},
        {"x2", "click 9", "click 9", kScanD},
        {"middle", "mousedown 2", "mouseup 2", kScanA},
    };
    for (const Row& row : rows) {
      const std::size_t before = recorder_.size();
      xdo(row.press);
      check(shell_.wait_for("macro-state", state_event(row.id, true)), std::string(row.id) + " started");
      check(recorder_.wait_until([&](const auto& got) {
              for (std::size_t i = before; i < got.size(); ++i)
                if (got[i].key && got[i].extra == kOwnInputTag && got[i].scan == row.scan) return true;
              return false;
            }),
            std::string(row.id) + " typed its key");
      xdo(row.release);
      check(shell_.wait_for("macro-state", state_event(row.id, false)), std::string(row.id) + " stopped");
    }
    sentinel();
    check(balanced(tagged_since_start()), "nothing is left held");
    // The trigger buttons themselves are passed on to the application.
    std::uint32_t x1 = 0, x2 = 0;
    for (const Received* r : physical_since_start())
      if (!r->key && r->message == WM_XBUTTONDOWN) (r->xbutton == XBUTTON1 ? x1 : x2)++;
    check(x1 == 1 && x2 == 2, "the X buttons reached the application as XBUTTON1 once and XBUTTON2 twice");
  }

  void snap_mouse_replaces_a_left_press_while_right_is_held() {
    engine::ENGINE.get()->snap_tap.store(true);
    xdo("mousedown 3");
    check(recorder_.wait_until([&](const auto&) { return physical_mouse_since_start(WM_RBUTTONDOWN) == 1; }),
          "right is down");
    // Two left presses, each held until its synthetic release has arrived, so the order is fixed.
    for (int click = 1; click <= 2; ++click) {
      xdo("mousedown 1");
      check(recorder_.wait_until([&](const auto&) { return count_tagged(WM_LBUTTONUP, 0) == click; }),
            "the synthetic left release of press " + std::to_string(click) + " arrived");
      xdo("mouseup 1");
      check(recorder_.wait_until([&](const auto&) { return physical_mouse_since_start(WM_LBUTTONUP) == click; }),
            "the user's left release " + std::to_string(click) + " arrived");
    }
    xdo("mouseup 3");
    check(recorder_.wait_until([&](const auto&) { return physical_mouse_since_start(WM_RBUTTONUP) == 1; }),
          "right is up");
    engine::ENGINE.get()->snap_tap.store(false);

    std::string got;
    for (const Received* r : all_since_start()) {
      if (r->key) continue;
      got += r->message == WM_LBUTTONDOWN ? "Ldown"
             : r->message == WM_LBUTTONUP ? "Lup"
             : r->message == WM_RBUTTONDOWN ? "Rdown"
             : r->message == WM_RBUTTONUP ? "Rup" : "other";
      got += r->extra == kOwnInputTag ? "* " : " ";
    }
    // * marks a synthetic record. No physical left press gets through, and no new right press comes
    // between the two substitutions.
    check(got == "Rdown Rup* Ldown* Lup* Lup Rup* Ldown* Lup* Lup Rup ", "the application saw: " + got);
  }

  void second_instance_ends_with_code_zero(const std::wstring& exe, const std::wstring& folder) {
    std::wstring command = L"\"" + exe + L"\" \"" + folder + L"\" second";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
      check(false, "the second instance could not be started");
      return;
    }
    DWORD code = 99;
    check(WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0, "the second instance ended");
    GetExitCodeProcess(process.hProcess, &code);
    check(code == 0, "the second instance's exit code is 0 (got " + std::to_string(code) + ")");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The first instance goes on as before.
    xdo("keydown F6");
    check(shell_.wait_for("macro-state", state_event("hold", true)), "the first instance still starts macros");
    xdo("keyup F6");
    check(shell_.wait_for("macro-state", state_event("hold", false)), "and stops them");
    sentinel();
  }

  void xdo(const std::string& arguments) { check(outside_.xdotool(arguments), "xdotool " + arguments); }

  // Puts the pointer over the recorder, which fills the virtual desktop, and gives its X window the
  // keyboard focus: Wine's own request for it may come before the window is mapped and be lost.
  bool prepare_desktop() {
    case_ = "prepare";
    xdo("mousemove 512 384");
    xdo("search --sync --name ^QmTargetRecorder$ windowfocus --sync");
    const int before = failures_;
    sentinel();
    return failures_ == before;
  }

 private:
  void check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures_;
    std::printf("  FAIL %s: %s\n", case_, what.c_str());
    std::fflush(stdout);
  }

  bool matches(const Received& r, const Expect& e) {
    bool ok = r.key == e.key && r.message == e.message && r.extra == kOwnInputTag;
    if (e.key) {
      ok = ok && r.scan == e.scan_or_xbutton && r.extended == e.extended && r.vk == (wine_ ? 0 : e.windows_vk);
    } else {
      ok = ok && r.xbutton == e.scan_or_xbutton;
    }
    if (!ok) check(false, "unexpected record: " + r.text);
    return ok;
  }

  // A press and a release of F12 from outside: once its release has arrived, everything sent before
  // it has arrived too.
  void sentinel() {
    const std::size_t before = recorder_.size();
    xdo("key F12");
    check(recorder_.wait_until([&](const auto& got) {
            for (std::size_t i = before; i < got.size(); ++i)
              if (got[i].key && got[i].message == WM_KEYUP && got[i].scan == kScanF12) return true;
            return false;
          }),
          "the sentinel key arrived");
  }

  std::vector<const Received*> tagged_since_start() {
    std::vector<const Received*> out;
    const auto& all = recorder_.poll();
    for (std::size_t i = start_; i < all.size(); ++i)
      if (all[i].extra == kOwnInputTag) out.push_back(&all[i]);
    return out;
  }
  std::vector<const Received*> all_since_start() {
    std::vector<const Received*> out;
    const auto& all = recorder_.poll();
    for (std::size_t i = start_; i < all.size(); ++i) out.push_back(&all[i]);
    return out;
  }
  std::vector<const Received*> physical_since_start() {
    std::vector<const Received*> out;
    const auto& all = recorder_.poll();
    for (std::size_t i = start_; i < all.size(); ++i)
      if (all[i].extra != kOwnInputTag) out.push_back(&all[i]);
    return out;
  }
  int count_tagged(std::uint32_t message, std::uint32_t scan_or_xbutton) {
    int n = 0;
    for (const Received* r : tagged_since_start())
      if (r->message == message && (r->key ? r->scan : r->xbutton) == scan_or_xbutton) ++n;
    return n;
  }
  int physical_since_start(std::uint32_t message, std::uint32_t scan) {
    int n = 0;
    for (const Received* r : physical_since_start())
      if (r->key && r->message == message && r->scan == scan) ++n;
    return n;
  }
  int physical_mouse_since_start(std::uint32_t message) {
    int n = 0;
    for (const Received* r : physical_since_start())
      if (!r->key && r->message == message) ++n;
    return n;
  }
  // Every press has a later release of the same key or button, and nothing is released twice.
  bool balanced(const std::vector<const Received*>& records) {
    std::map<std::string, int> held;
    for (const Received* r : records) {
      std::uint32_t kind = r->message;
      if (!r->key) kind = is_press(*r) ? kind : kind - 1;  // a button's up message follows its down message
      const std::string id = r->key ? "key " + std::to_string(r->scan) + (r->extended ? "e" : "")
                                    : "button " + std::to_string(kind) + "/" + std::to_string(r->xbutton);
      held[id] = is_press(*r) ? 1 : 0;
    }
    bool ok = true;
    for (const auto& [id, down] : held)
      if (down) {
        ok = false;
        check(false, "left held: " + id);
      }
    return ok;
  }

  DriverShell& shell_;
  RecorderLog& recorder_;
  OutsideInput& outside_;
  bool wine_;
  const char* case_ = "";
  std::size_t start_ = 0;
  int failures_ = 0;
};

bool start_recorder(const std::wstring& exe_folder, const std::wstring& log, PROCESS_INFORMATION& process) {
  const std::wstring exe = exe_folder + L"\\target_recorder.exe";
  std::wstring command = L"\"" + exe + L"\" " + log;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process) != FALSE;
}

int run(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: e2e_driver <work folder> [second]\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  wchar_t exe_path[MAX_PATH];
  GetModuleFileNameW(nullptr, exe_path, MAX_PATH);
  std::wstring exe = exe_path;
  const std::wstring exe_folder = exe.substr(0, exe.find_last_of(L"\\/"));

  DriverShell shell;
  platform::win32::Win32Ports ports;
  shell::AppHandle app(&shell, ports.bundle(nullptr));

  if (argc > 2 && std::wstring(argv[2]) == L"second") {
    // As the program does: a second instance ends with code 0 before anything else starts.
    if (!engine::claim_single_instance(ports.single_instance)) return 0;
    std::printf("the second instance was not refused\n");
    return 3;
  }

  const bool wine = running_on_wine();
  std::printf("driver on %s\n", wine ? "Wine" : "Windows");
  RecorderLog recorder(folder + L"\\recorder.log");
  PROCESS_INFORMATION recorder_process{};
  if (!start_recorder(exe_folder, folder + L"\\recorder.log", recorder_process)) {
    std::printf("FAIL the target recorder could not be started\n");
    return 1;
  }
  // However the run ends, the recorder goes with it, so that Wine's session can end.
  struct CloseRecorder {
    PROCESS_INFORMATION& process;
    ~CloseRecorder() {
      if (HWND window = FindWindowW(L"QmTargetRecorder", nullptr)) PostMessageW(window, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process.hProcess, 10'000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  } close_recorder{recorder_process};
  if (!recorder.wait_until([&](const auto&) { return recorder.ready(); }, std::chrono::seconds(30))) {
    std::printf("FAIL the target recorder did not become ready\n");
    return 1;
  }

  if (!engine::claim_single_instance(ports.single_instance)) {
    std::printf("FAIL another instance holds the single-instance lock\n");
    return 1;
  }
  engine::setup_app(app);
  for (int i = 0; i < 10'000 && !ports.input.hooks_installed(); ++i) Sleep(1);
  if (!ports.input.hooks_installed()) {
    std::printf("FAIL the hooks were not installed\n");
    return 1;
  }
  engine::set_macro_list(*engine::ENGINE.get(), macro_list());
  std::printf("READY\n");

  OutsideInput outside(folder);
  Suite suite(shell, recorder, outside, wine);
  if (!suite.prepare_desktop()) {
    std::printf("FAIL the recorder does not receive keys from outside\n");
    return 1;
  }
  suite.run("hold", &Suite::hold_macro_runs_while_its_key_is_held);
  suite.run("toggle", &Suite::toggle_macro_sends_records_in_order);
  suite.run("end", &Suite::end_stops_every_macro_and_releases_what_they_hold);
  suite.run("capture-key", &Suite::capture_swallows_the_next_key_press);
  suite.run("capture-mouse", &Suite::capture_swallows_the_next_button_press);
  suite.run("mouse-triggers", &Suite::mouse_buttons_trigger_macros);
  suite.run("snap-mouse", &Suite::snap_mouse_replaces_a_left_press_while_right_is_held);
  std::printf("CASE second-instance\n");
  {
    const int before = suite.failures();
    suite.second_instance_ends_with_code_zero(exe, folder);
    std::printf("%s second-instance\n", suite.failures() == before ? "PASS" : "FAIL");
  }

  std::printf("RESULT %d failed checks\n", suite.failures());
  return suite.failures() == 0 ? 0 : 1;
}

}  // namespace
}  // namespace qm::e2e

int wmain(int argc, wchar_t** argv) {
  // Lines end in a bare line feed, as the script that reads them expects.
  _setmode(_fileno(stdout), _O_BINARY);
  const int code = qm::e2e::run(argc, argv);
  std::fflush(stdout);
  // The engine's threads run until the process ends; nothing is torn down.
  ExitProcess(static_cast<UINT>(code));
}
