#include "engine/wake_word.hpp"

#include <windows.h>

namespace qm::engine::address_wait {

// The word is read by the system as a plain 32-bit value at its address.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

namespace {
volatile void* address_of(const std::atomic<std::uint32_t>& word) {
  return const_cast<std::atomic<std::uint32_t>*>(&word);
}
}  // namespace

void wait(const std::atomic<std::uint32_t>& word, std::uint32_t old) {
  // Without a time-out the call fails only for arguments it cannot take, none of which it is given.
  WaitOnAddress(address_of(word), &old, sizeof old, INFINITE);
}

void wake_one(std::atomic<std::uint32_t>& word) { WakeByAddressSingle(const_cast<void*>(address_of(word))); }

void wake_all(std::atomic<std::uint32_t>& word) { WakeByAddressAll(const_cast<void*>(address_of(word))); }

}  // namespace qm::engine::address_wait
