// The application the macros play into: one foreground window that writes every key and mouse-button
// message it receives to a log, one line each, as soon as it arrives.
//   K <message> vk=<virtual key> scan=<scan code> ext=<extended bit> extra=<GetMessageExtraInfo>
//   M <message> x=<X button from the high word of wParam> extra=<GetMessageExtraInfo>
// The first line is "READY"; the log is shared for reading while it grows.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void write_line(HANDLE log, const char* text) {
  DWORD written = 0;
  WriteFile(log, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The log's handle rides on the window, set right after it is created.
  HANDLE log = reinterpret_cast<HANDLE>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (log == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  char line[160];
  const auto extra = static_cast<unsigned long long>(GetMessageExtraInfo());
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      std::snprintf(line, sizeof line, "K %04X vk=%02X scan=%02X ext=%u extra=%016llX\n", message,
                    static_cast<unsigned>(wParam), static_cast<unsigned>((lParam >> 16) & 0xFF),
                    static_cast<unsigned>((lParam >> 24) & 1), extra);
      write_line(log, line);
      // A system key must not open a menu or move the focus away from this window.
      if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) return 0;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
      std::snprintf(line, sizeof line, "M %04X x=%u extra=%016llX\n", message,
                    static_cast<unsigned>(HIWORD(wParam)), extra);
      write_line(log, line);
      // Handled X buttons return TRUE, so the system does not turn them into browser commands.
      if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP) return TRUE;
      break;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  if (command_line == nullptr || *command_line == L'\0') return 2;
  HANDLE log = CreateFileW(command_line, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 3;

  WNDCLASSW cls{};
  cls.lpfnWndProc = window_proc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  cls.lpszClassName = L"QmTargetRecorder";
  if (!RegisterClassW(&cls)) return 4;
  HWND window = CreateWindowExW(WS_EX_TOPMOST, cls.lpszClassName, L"QmTargetRecorder", WS_POPUP | WS_VISIBLE, 0, 0,
                                1024, 768, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 5;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(log));
  SetForegroundWindow(window);
  SetFocus(window);
  write_line(log, "READY\n");

  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CloseHandle(log);
  return 0;
}
