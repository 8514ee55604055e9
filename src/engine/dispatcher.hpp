#pragma once
// The dispatcher: matches each input event against the macro list and starts or stops the
// matching macros by their mode.
#include <memory>

#include "engine/engine_state.hpp"
#include "engine/input_event.hpp"

namespace qm::engine {

enum class DispatchOutcome { Continue, EndThread };

// One event, start to end. EndThread when a lock it needs carries the failure mark.
DispatchOutcome dispatch_event(const std::shared_ptr<EngineState>& state, InputEvent event);

// The dispatcher thread's body; returns when every sender is gone or a lock is marked.
void run_dispatcher(InputReceiver events_rx, std::shared_ptr<EngineState> state);

}  // namespace qm::engine
