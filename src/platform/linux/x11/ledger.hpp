#pragma once
// What stands for the own-input tag on X: X events carry no extra-information field, so the
// injector writes down each event just before it sends it, and the observer takes the entry back
// when that event comes round from the synthetic (XTEST) device. The server answers synthetic
// requests with raw events in the order of the requests of one connection, so the oldest entry is
// the one to expect.
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace qm::platform::x11 {

enum class LedgerKind : std::uint8_t { Key, Button };

struct LedgerEntry {
  LedgerKind kind;
  std::uint32_t code;  // X key code or X button number
  bool press;
  std::uint64_t tag;  // the extra information the record was sent with
  bool relay;         // sent on the user's behalf (a physical event the port passes on), not by a caller
};

class Ledger {
 public:
  using Clock = std::chrono::steady_clock;

  // An entry this old never came back (the server refused the request); it is dropped so that later
  // entries can still match.
  static constexpr std::chrono::milliseconds kStale{2000};

  void record(const LedgerEntry& entry, Clock::time_point now = Clock::now());

  // The entry that an event from the synthetic device stands for; nothing when the event is some
  // other program's.
  std::optional<LedgerEntry> take(LedgerKind kind, std::uint32_t code, bool press, Clock::time_point now = Clock::now());

  std::size_t size() const;

 private:
  struct Timed {
    LedgerEntry entry;
    Clock::time_point at;
  };
  mutable std::mutex mutex_;
  std::deque<Timed> entries_;
};

}  // namespace qm::platform::x11
