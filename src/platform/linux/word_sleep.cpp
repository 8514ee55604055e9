#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/word_sleep.hpp"

namespace qm::platform::word_sleep {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free,
              "the kernel reads the word itself");

namespace {
void* address_of(const std::atomic<std::uint32_t>& word) { return const_cast<std::atomic<std::uint32_t>*>(&word); }
}  // namespace

void wait(const std::atomic<std::uint32_t>& word, std::uint32_t old) {
  // Every outcome leads back to the caller's look at the word: woken, the word changed already
  // (EAGAIN), a signal (EINTR). Keeps errno as the caller had it.
  const int saved = errno;
  (void)::syscall(SYS_futex, address_of(word), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
  errno = saved;
}

void wake(const std::atomic<std::uint32_t>& word, bool all) {
  const int saved = errno;
  (void)::syscall(SYS_futex, address_of(word), FUTEX_WAKE_PRIVATE, all ? INT_MAX : 1, nullptr, nullptr, 0);
  errno = saved;
}

}  // namespace qm::platform::word_sleep
