#include "platform/linux/process_end.hpp"

#include <cstdio>
#include <cstdlib>

namespace qm::platform::linux_port {

void end_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::quick_exit(code);
}

}  // namespace qm::platform::linux_port
