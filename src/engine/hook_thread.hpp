#pragma once
// The thread that owns both low-level hooks and the message loop they are called from.

namespace qm::engine {

// Returns only when the hook loop ends; nothing in the program ends it.
void run_hook_thread();

}  // namespace qm::engine
