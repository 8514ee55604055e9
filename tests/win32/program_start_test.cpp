// The real program, started without WebView2: without its loader beside it, and with the SDK's
// loader where no WebView2 runtime is installed (as under Wine). Either way the user is told in a
// message box what is missing and where to get the runtime, the process ends with exit code 101,
// and nothing is written to the program's folders.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The build's paths are Linux paths; Wine shows the Linux root as drive Z:.
fs::path build_path(const char* linux_path) {
  std::string p = linux_path;
  if (!p.empty() && p.front() == '/') p = "Z:" + p;
  for (char& c : p)
    if (c == '/') c = '\\';
  return fs::path(p);
}

fs::path known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

// Every file and folder below `root` with its size and time of last change; empty when absent.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> seen;
  std::error_code error;
  if (!fs::exists(root, error)) return seen;
  seen[root.string()] = "folder";
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::ostringstream what;
    if (it->is_regular_file(error)) what << it->file_size(error);
    what << '@' << it->last_write_time(error).time_since_epoch().count();
    seen[it->path().string()] = what.str();
  }
  return seen;
}

struct Outcome {
  DWORD exit_code = 0;
  std::optional<std::wstring> title;    // of the message box, when one was shown
  std::optional<std::wstring> message;  // its text
  std::string standard_error;
};

struct FindBox {
  DWORD process;
  HWND box;
};

BOOL CALLBACK find_box(HWND window, LPARAM data) {
  auto* find = reinterpret_cast<FindBox*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (owner == find->process && std::wstring(cls) == L"#32770" && IsWindowVisible(window)) {
    find->box = window;
    return FALSE;
  }
  return TRUE;
}

std::wstring window_text(HWND window) {
  wchar_t text[4096] = {};
  GetWindowTextW(window, text, 4096);
  return text;
}

// Starts the program in `folder` and answers its message box, if one comes within the time.
Outcome start_program(const fs::path& folder) {
  Outcome outcome;
  const fs::path err_file = folder / "stderr.txt";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE err = CreateFileW(err_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(err, INVALID_HANDLE_VALUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = err;
  startup.hStdOutput = err;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + (folder / "quenloria-macros.exe").wstring() + L"\"";
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                                      &startup, &process);
  CloseHandle(err);
  EXPECT_TRUE(started) << "cannot start the program: error " << GetLastError();
  if (!started) return outcome;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
      ended = true;
      break;
    }
    FindBox find{process.dwProcessId, nullptr};
    EnumWindows(find_box, reinterpret_cast<LPARAM>(&find));
    if (find.box && !outcome.message) {
      outcome.title = window_text(find.box);
      // The message box's text is its static control 0xFFFF.
      wchar_t text[4096] = {};
      GetDlgItemTextW(find.box, 0xFFFF, text, 4096);
      outcome.message = text;
      PostMessageW(find.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    ADD_FAILURE() << "the program did not end within 60 s"
                  << (outcome.message ? " after its message box was answered" : " and showed no message box");
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  GetExitCodeProcess(process.hProcess, &outcome.exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(err_file, std::ios::binary);
  outcome.standard_error.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return outcome;
}

class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    folder_ = fs::path(temp) / ("qm-program-start-" + std::to_string(GetCurrentProcessId()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(build_path(QM_PROGRAM_EXE), folder_ / "quenloria-macros.exe");
    data_ = known_folder(FOLDERID_RoamingAppData) / "com.quenloria.macros";
    web_data_ = known_folder(FOLDERID_LocalAppData) / "com.quenloria.macros";
    data_before_ = snapshot(data_);
    web_data_before_ = snapshot(web_data_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  void expect_refused_start(const Outcome& outcome, const std::wstring& says, bool names_runtime_source = true) {
    EXPECT_EQ(outcome.exit_code, 101u) << "stderr: " << outcome.standard_error;
    ASSERT_TRUE(outcome.message) << "no message box was shown; stderr: " << outcome.standard_error;
    EXPECT_EQ(*outcome.title, L"Quenloria Macros");
    EXPECT_NE(outcome.message->find(says), std::wstring::npos);
    if (names_runtime_source) {
      EXPECT_NE(outcome.message->find(L"https://developer.microsoft.com/microsoft-edge/webview2/"), std::wstring::npos);
      // The same words reach standard error, for a start from a script.
      EXPECT_NE(outcome.standard_error.find("https://developer.microsoft.com/microsoft-edge/webview2/"), std::string::npos);
    }
    EXPECT_EQ(snapshot(data_), data_before_) << "the data folder changed";
    EXPECT_EQ(snapshot(web_data_), web_data_before_) << "the web view's data folder changed";
  }

  fs::path folder_, data_, web_data_;
  std::map<std::string, std::string> data_before_, web_data_before_;
};

TEST_F(ProgramStart, WithoutTheLoaderSaysItIsMissingAndEndsWith101) {
  Outcome outcome = start_program(folder_);
  expect_refused_start(outcome, L"WebView2Loader.dll is missing");
}

TEST_F(ProgramStart, WithTheLoaderButNoRuntimeSaysTheRuntimeIsMissingAndEndsWith101) {
  fs::copy_file(build_path(QM_SDK_LOADER), folder_ / "WebView2Loader.dll");
  Outcome outcome = start_program(folder_);
  expect_refused_start(outcome, L"WebView2 Runtime was not found");
}

TEST_F(ProgramStart, ALoaderWithoutTheEnvironmentCallIsRefusedAsDamaged) {
  // Any DLL by that name that is not a WebView2 loader: the program must not call into it.
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  fs::copy_file(fs::path(system) / "version.dll", folder_ / "WebView2Loader.dll");
  Outcome outcome = start_program(folder_);
  expect_refused_start(outcome, L"is damaged or of another kind", false);
}

}  // namespace
