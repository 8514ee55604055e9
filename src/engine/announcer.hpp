#pragma once
// "macro-state" for the pages, written and emitted on a thread of its own: a start costs the
// dispatcher a small typed note in a ring, not the payload's writing and the shell's emit, and a
// stopping player does not wait for the pages either. Notes come by two paths, the dispatcher's ring
// (one poster at a time, no lock) and a queue under a mutex for everyone else. A queue note is
// numbered by its place in the queue; a ring note carries how many queue notes there were when it
// was posted, and goes out after those and before the later ones. So a note posted after another
// goes out after it, whichever paths they took: each start's running true before its running
// false, the trues of one event in list order, and a macro's stop before its next start.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "shell/shell.hpp"

namespace qm::engine {

// One "macro-state" to write, with a copy of the id of its own: a note never holds the run or the
// macro list, so the announcer's thread never shares their reference counts with the dispatcher.
class MacroStateNote {
 public:
  MacroStateNote(std::string_view id, bool running) : running_(running) {
    if (id.size() <= short_.size()) {
      std::copy(id.begin(), id.end(), short_.begin());
      short_size_ = static_cast<std::uint8_t>(id.size());
    } else {
      long_ = std::make_unique<std::string>(id);
      short_size_ = kLong;
    }
  }
  MacroStateNote() : MacroStateNote(std::string_view(), false) {}
  std::string_view id() const { return short_size_ == kLong ? std::string_view(*long_) : std::string_view(short_.data(), short_size_); }
  bool running() const { return running_; }

 private:
  static constexpr std::uint8_t kLong = 0xFF;
  // Ids of the usual lengths (the page makes ids of at most nine) cost no allocation; with the
  // announcer's number beside it, a note fills one cache line.
  std::array<char, 46> short_;
  std::uint8_t short_size_ = 0;
  bool running_ = false;
  std::unique_ptr<std::string> long_;
};

// The full number of a ring note, of which the ring keeps the low 32 bits, from a number `close_by`
// that is within 2^31 of it. (Not `near`: the system's headers for Windows define that word away.)
constexpr std::uint64_t widen_ring_number(std::uint32_t low, std::uint64_t close_by) {
  const auto ahead = static_cast<std::int32_t>(low - static_cast<std::uint32_t>(close_by));
  return close_by + static_cast<std::uint64_t>(static_cast<std::int64_t>(ahead));
}

class Announcer {
 public:
  // Starts the thread. Without one (the system could not make it, or an error ended it), whoever
  // wakes it emits what is queued.
  explicit Announcer(shell::AppHandle app);
  // Emits what is queued, then ends the thread.
  ~Announcer();
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;

  // Queues a note. `wake` false leaves the thread asleep until a later post or `wake`: a caller on a
  // hot path queues under its lock and wakes once its own work is handed on and the lock released.
  void post(MacroStateNote note, bool wake = true);
  // The same without a lock, for callers that never post at the same time as each other (the
  // dispatcher posts under the running map's lock); the thread is not woken, `wake` does that. An
  // id longer than `kSerialIdCapacity` takes the locked path, in its place all the same.
  void post_serial(std::string_view id, bool running);
  static constexpr std::size_t kSerialIdCapacity = 10;
  void wake();
  // Returns once every note queued before the call has been emitted (or the thread is gone).
  void flush();

  struct Core;  // shared with the thread

 private:
  std::shared_ptr<Core> core_;
  std::thread thread_;
};

}  // namespace qm::engine
