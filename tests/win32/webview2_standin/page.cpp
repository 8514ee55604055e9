#include "page.hpp"

#include <map>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "modes.hpp"
#include "objects.hpp"
#include "pointer_steps.hpp"
#include "process_failed.hpp"
#include "ui_thread.hpp"

namespace standin {
namespace {

struct Step {
  int number = 0;
  std::string line, verb, view, rest;
  std::vector<std::string> words;
};

class Script {
 public:
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {}

  void tick() {
    if (busy_ || at_ >= steps_.size()) return;
    busy_ = true;  // a step may pump messages (SendInput, SetForegroundWindow)
    while (at_ < steps_.size()) {
      Step& s = steps_[at_];
      if (!started_) {
        started_ = true;
        start_ = now_ms();
        log_line("STEP " + std::to_string(s.number) + " " + s.line);
      }
      if (!run(s)) break;  // waiting
      ++at_;
      started_ = false;
      if (at_ == steps_.size()) log_line("SCRIPT-END failed-steps=" + std::to_string(failures_));
    }
    busy_ = false;
  }

 private:
  void fail(const Step& s, const std::string& why) {
    ++failures_;
    log_line("STEP-FAILED " + std::to_string(s.number) + " " + why);
  }

  WebView* view(const std::string& alias) {
    auto it = aliases_.find(alias);
    std::string title = it == aliases_.end() ? alias : it->second;
    WebView* found = nullptr;
    for (WebView* v : all_views())
      if (!v->closed && v->title() == title) found = v;  // the newest
    return found;
  }

  long number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 0); }

  // Runs or continues a step; false while it waits.
  bool run(Step& s) {
    double waited = now_ms() - start_;
    if (s.verb == "alias") {
      aliases_[s.view] = s.rest;
      return true;
    }
    if (s.verb == "sleep") return waited >= number(s.view);
    if (s.verb == "mark") {
      log_line("MARK " + s.view + (s.rest.empty() ? "" : " " + s.rest));
      return true;
    }
    if (s.verb == "wait-loaded" || s.verb == "wait-gone") {
      WebView* v = view(s.view);
      bool met = s.verb == "wait-loaded" ? v && v->loaded : !v;
      if (met) return true;
      if (waited < number(s.rest)) return false;
      fail(s, s.verb + " " + s.view + ": not after " + s.rest + " ms");
      return true;
    }
    if (s.verb == "wait-file") {
      std::wstring path = wide(output_dir() + "\\" + s.view);
      if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
      if (waited < number(s.rest)) return false;
      fail(s, "no file " + s.view + " after " + s.rest + " ms");
      return true;
    }
    if (s.verb == "windows") {
      for (WebView* v : all_views()) {
        // The smallest size the window lets the user drag it to, as the system asks for it.
        MINMAXINFO limits{};
        if (IsWindow(v->parent)) SendMessageW(v->parent, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        log_line("WINDOW " + v->folder + " closed=" + std::to_string(v->closed) + " " + describe_window(v->parent) +
                 " min-track=" + std::to_string(limits.ptMinTrackSize.x) + "x" +
                 std::to_string(limits.ptMinTrackSize.y) + " foreground=" + std::to_string(GetForegroundWindow() == v->parent) +
                 " icon=" + std::to_string(IsWindow(v->parent) && SendMessageW(v->parent, WM_GETICON, ICON_BIG, 0) != 0));
        log_line("SETTINGS " + v->folder + " " + v->settings->describe());
        MONITORINFO info{};
        info.cbSize = sizeof info;
        HMONITOR monitor = MonitorFromWindow(v->parent, MONITOR_DEFAULTTONULL);
        if (monitor && GetMonitorInfoW(monitor, &info))
          log_line("MONITOR " + v->folder + " rect=" + format_arg(info.rcMonitor) +
                   " work=" + format_arg(info.rcWork));
      }
      for (Controller* c : all_controllers()) log_line("CONTROLLER " + c->describe());
      return true;
    }
    if (s.verb == "activate-outside") {
      if (!outside_) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QmStandinOutside";
        RegisterClassW(&wc);
        outside_ = CreateWindowExW(0, wc.lpszClassName, L"Another application", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                   400, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
      }
      if (!SetForegroundWindow(outside_)) fail(s, "SetForegroundWindow of the outside window failed");
      return true;
    }
    if (s.verb == "key") {
      INPUT input[2]{};
      for (auto& i : input) {
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = static_cast<WORD>(number(s.view));
        i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(i.ki.wVk, MAPVK_VK_TO_VSC));
      }
      input[1].ki.dwFlags = KEYEVENTF_KEYUP;
      if (SendInput(2, input, sizeof(INPUT)) != 2) fail(s, "SendInput failed");
      return true;
    }
    if (s.verb == "keys-down") {
      log_keys_down("step-" + std::to_string(s.number));
      return true;
    }
    if (s.verb == "process-failed" && s.view == "browser") {
      browser_ends();
      return true;
    }
    // The steps below act on one view.
    WebView* v = view(s.view);
    if (!v) {
      fail(s, "no open view " + s.view);
      return true;
    }
    if (s.verb == "fetch") {
      if (!fetch_) {
        fetch_ = v->fetch(v->resolve(s.rest), context_of(s.rest));
      }
      if (!fetch_()) return false;
      fetch_ = nullptr;
      return true;
    }
    if (s.verb == "post-json") {
      std::optional<std::wstring> text;
      auto parsed = nlohmann::json::parse(s.rest, nullptr, false);
      if (parsed.is_discarded()) fail(s, "the message is not JSON");
      if (parsed.is_string()) text = wide(parsed.get<std::string>());
      cursor_ = answers_seen();
      v->post_message(wide(s.rest), text);
      return true;
    }
    if (s.verb == "post-string") {
      cursor_ = answers_seen();
      v->post_message(wide(nlohmann::json(s.rest).dump()), wide(s.rest));
      return true;
    }
    if (s.verb == "await") {
      auto space = s.rest.find(' ');
      long ms = number(s.rest.substr(0, space));
      std::string text = space == std::string::npos ? "" : s.rest.substr(space + 1);
      auto& seen = cursor_.count(v) ? cursor_[v] : zero_;
      for (std::size_t i = seen; i < v->answers.size(); ++i)
        if (v->answers[i].text.find(text) != std::string::npos) {
          log_line("AWAITED " + v->folder + " " + json_text(text));
          return true;
        }
      if (waited < ms) return false;
      fail(s, "nothing holding " + json_text(text) + " reached " + v->folder + " in " + std::to_string(ms) + " ms");
      return true;
    }
    if (s.verb == "navigate") {
      v->page_navigation(wide(s.rest));
      return true;
    }
    if (s.verb == "new-window") {
      v->new_window(wide(s.rest));
      return true;
    }
    if (s.verb == "activate") {
      if (!SetForegroundWindow(v->parent)) fail(s, "SetForegroundWindow failed");
      return true;
    }
    if (s.verb == "close") {
      if (!PostMessageW(v->parent, WM_CLOSE, 0, 0)) fail(s, "PostMessage(WM_CLOSE) failed");
      return true;
    }
    if (s.verb == "process-failed" && s.rest == "renderer") {
      renderer_ends(v);
      return true;
    }
    if (s.verb == "minimize" || s.verb == "restore") {
      ShowWindow(v->parent, s.verb == "minimize" ? SW_MINIMIZE : SW_RESTORE);
      log_line("WINDOW " + v->folder + " " + s.verb + "d " + describe_window(v->parent));
      return true;
    }
    std::string failure;
    if (auto done = run_pointer_step(s.verb, v, s.view, s.rest, waited, failure)) {
      if (!failure.empty()) fail(s, failure);
      return *done;
    }
    fail(s, "unknown step " + json_text(s.verb));
    return true;
  }

  std::map<WebView*, std::size_t> answers_seen() {
    std::map<WebView*, std::size_t> seen;
    for (WebView* v : all_views()) seen[v] = v->answers.size();
    return seen;
  }

  static COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_of(const std::string& path) {
    auto ends = [&](const char* suffix) {
      std::string s(suffix);
      return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".js")) return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT;
    if (ends(".css")) return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET;
    if (ends(".png")) return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE;
    if (ends(".woff") || ends(".woff2")) return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT;
    if (ends(".html") || ends("/")) return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
    return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
  }

  std::vector<Step> steps_;
  std::size_t at_ = 0;
  bool started_ = false, busy_ = false;
  double start_ = 0;
  int failures_ = 0;
  std::map<std::string, std::string> aliases_;
  std::map<WebView*, std::size_t> cursor_;
  std::size_t zero_ = 0;
  std::function<bool()> fetch_;
  HWND outside_ = nullptr;
};

std::vector<Step> read_steps(const std::wstring& path) {
  std::vector<Step> steps;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    log_line("SCRIPT cannot open " + json_text(utf8(path.c_str())));
    return steps;
  }
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(h);
  std::istringstream lines(text);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    Step s;
    s.number = n;
    s.line = line;
    std::istringstream words(line);
    words >> s.verb >> s.view;
    std::getline(words >> std::ws, s.rest);
    steps.push_back(std::move(s));
  }
  return steps;
}

}  // namespace

void start_page_script() {
  static bool started = false;
  if (started) return;
  started = true;
  wchar_t path[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(L"QM_STANDIN_PAGE", path, MAX_PATH * 2);
  if (n == 0 || n >= MAX_PATH * 2) return;
  watch_keys();
  auto script = std::make_shared<Script>(read_steps(path));
  log_line("SCRIPT started");
  tick_here([script] { script->tick(); });
}

}  // namespace standin
