#include "platform/word_sleep.hpp"

#include <windows.h>

namespace qm::platform::word_sleep {

// The word is read by the system as a plain 32-bit value at its address.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

namespace {
void* address_of(const std::atomic<std::uint32_t>& word) { return const_cast<std::atomic<std::uint32_t>*>(&word); }
}  // namespace

void wait(const std::atomic<std::uint32_t>& word, std::uint32_t old) {
  // The system compares the word again once it has the sleeper down, so a change between the
  // caller's look and the sleep is not lost. Without a time-out the call fails only for arguments
  // it cannot take, none of which it is given.
  WaitOnAddress(address_of(word), &old, sizeof old, INFINITE);
}

void wake(const std::atomic<std::uint32_t>& word, bool all) {
  if (all)
    WakeByAddressAll(address_of(word));
  else
    WakeByAddressSingle(address_of(word));
}

}  // namespace qm::platform::word_sleep
