// The process entry of the Windows program. It reads no command-line options.
#include <windows.h>

#include "app/win32/run_application.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { qm::app::run_application(); }
