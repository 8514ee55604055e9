#include "platform/linux/x11/ledger.hpp"

namespace qm::platform::x11 {

void Ledger::record(const LedgerEntry& entry, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  entries_.push_back({entry, now});
}

std::optional<LedgerEntry> Ledger::take(LedgerKind kind, std::uint32_t code, bool press, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  while (!entries_.empty() && now - entries_.front().at > kStale) entries_.pop_front();
  // The first entry that matches. The server handles one connection's requests in order, so if the
  // event is ours, the entries before it will never come back (the server dropped those requests:
  // a second press of a key that is already down, from another connection, yields nothing), and
  // keeping them would make every later event of ours look like another program's.
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const LedgerEntry& entry = it->entry;
    if (entry.kind != kind || entry.code != code || entry.press != press) continue;
    LedgerEntry taken = entry;
    entries_.erase(entries_.begin(), it + 1);
    return taken;
  }
  return std::nullopt;
}

std::size_t Ledger::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace qm::platform::x11
