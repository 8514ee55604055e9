#include <gtest/gtest.h>

#include "platform/linux/x11/ledger.hpp"

namespace qm::platform::x11 {
namespace {

using namespace std::chrono_literals;

TEST(Ledger, OwnEventsComeBackInOrderWithTheirTags) {
  Ledger ledger;
  const auto t = Ledger::Clock::now();
  ledger.record({LedgerKind::Key, 38, true, 7, false}, t);
  ledger.record({LedgerKind::Key, 38, false, 7, false}, t);
  ledger.record({LedgerKind::Button, 1, true, 9, false}, t);

  // Another program's key comes first: not ours, and nothing is used up.
  EXPECT_EQ(ledger.take(LedgerKind::Key, 40, true, t), std::nullopt);
  // A button with the key's number.
  EXPECT_EQ(ledger.take(LedgerKind::Button, 38, true, t), std::nullopt);

  auto first = ledger.take(LedgerKind::Key, 38, true, t);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tag, 7u);
  EXPECT_TRUE(ledger.take(LedgerKind::Key, 38, false, t));
  auto button = ledger.take(LedgerKind::Button, 1, true, t);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->tag, 9u);
  EXPECT_EQ(ledger.size(), 0u);
}

// An entry whose event never came is not kept around to be mistaken for a later event of another program.
TEST(Ledger, StaleEntriesAreDropped) {
  Ledger ledger;
  const auto t = Ledger::Clock::now();
  ledger.record({LedgerKind::Key, 38, true, 1, false}, t);
  EXPECT_EQ(ledger.take(LedgerKind::Key, 38, true, t + Ledger::kStale + 1ms), std::nullopt);
  EXPECT_EQ(ledger.size(), 0u);
}

// The server drops a synthetic press of a key that another program holds down: that entry never
// comes back, and the next event of ours must still be recognised.
TEST(Ledger, AnEntryThatNeverComesBackDoesNotBlockTheNext) {
  Ledger ledger;
  ledger.record({LedgerKind::Key, 38, true, 1, false});
  ledger.record({LedgerKind::Key, 38, false, 2, false});
  auto release = ledger.take(LedgerKind::Key, 38, false);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->tag, 2u);
  EXPECT_EQ(ledger.size(), 0u);
}

TEST(Ledger, RelayEntriesSayWhatTheyAre) {
  Ledger ledger;
  ledger.record({LedgerKind::Button, 3, true, 0, true});
  auto entry = ledger.take(LedgerKind::Button, 3, true);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->relay);
}

}  // namespace
}  // namespace qm::platform::x11
