#include "core/commands/engine_commands.hpp"

#include "engine/engine_operations.hpp"

namespace qm::core {

void stop_all() {
  if (auto engine = engine::ENGINE.get()) engine::stop_all_running(*engine);
}

void begin_capture() {
  if (auto engine = engine::ENGINE.get()) engine::arm_bind_capture(*engine);
}

void cancel_capture() {
  if (auto engine = engine::ENGINE.get()) engine::cancel_bind_capture(*engine);
}

}  // namespace qm::core
