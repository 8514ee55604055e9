#pragma once
// Sleeping on a 32-bit word until it changes, as the system offers it (a futex on Linux,
// WaitOnAddress on Windows): the one system call under every hand-off between the engine's threads.
// Plain functions, linked per platform, so that the engine's waits call them directly.
#include <atomic>
#include <cstdint>

namespace qm::platform::word_sleep {

// Sleeps while `word` holds `old`; may return early (a signal, a spurious wake, another wake).
void wait(const std::atomic<std::uint32_t>& word, std::uint32_t old);
// Wakes one sleeper of `word`, or all of them.
void wake(const std::atomic<std::uint32_t>& word, bool all);

}  // namespace qm::platform::word_sleep
