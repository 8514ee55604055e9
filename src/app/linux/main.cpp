// The process entry. The program reads no command-line options; the one switch below exists only
// so that the end-to-end tests can drive the real windows through WebDriver.
#include <cstring>

#include "app/linux/app_entry.hpp"
#include "app/linux/run_application.hpp"
#include "platform/linux/memory_reuse.hpp"

int main(int argc, char** argv) {
  qm::platform::linux_port::keep_freed_memory_for_reuse();
  qm::app::EntryOptions options;
  options.automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
  qm::app::run_application(options);
}
