#include "engine/engine_threads.hpp"

#include <system_error>
#include <thread>

namespace qm::engine {

bool start_detached_thread(ThreadBody body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace qm::engine
