#include "engine/announcer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_fixture.hpp"

namespace qm::test {
namespace {

// The announcer alone, its notes read back from the recording shell in the order they went out.
class AnnouncerTest : public ::testing::Test {
 protected:
  std::vector<std::string> emitted() { return machine.shell.payloads("macro-state"); }

  SimMachine machine;
};

TEST_F(AnnouncerTest, NotesGoOutInPostingOrderThroughAFullRingThatWrapsAndTheQueueBesideIt) {
  // The thread is held inside its first emit while far more notes are posted than the ring holds:
  // the ring fills, later serial notes take the queue, and other notes are queued among them.
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool released = false;
  machine.shell.set_emit_observer([&](std::string_view, std::string_view) {
    std::unique_lock lock(mutex);
    if (holding) return;
    holding = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  engine::Announcer announcer(machine.app());
  std::vector<std::string> expected;
  const auto serial = [&](const std::string& id, bool running) {
    announcer.post_serial(id, running);
    expected.push_back(macro_state(id, running));
  };
  serial("first", true);
  announcer.wake();
  {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return holding; })) {
      // Lets a late emit through, so that the announcer's end does not wait for it for ever.
      released = true;
      changed.notify_all();
      FAIL() << "the announcer's thread never emitted the first note";
    }
  }
  // Ids around the ring's capacity take both paths; those around the queue's note's own capacity (46
  // bytes) take both of its forms. Most fit the ring, which fills well before the end.
  constexpr std::size_t kCapacity = engine::Announcer::kSerialIdCapacity;
  for (int i = 0; i < 3000; ++i) {
    const std::string number = std::to_string(i % 100);
    const std::size_t length = i % 5 == 4 ? static_cast<std::size_t>(40 + i % 10) : kCapacity - 2 + static_cast<std::size_t>(i % 4);
    serial("s" + number + std::string(length - 1 - number.size(), 'x'), i % 2 == 0);
    if (i % 7 == 0) {
      const std::string id = "q" + std::to_string(i);
      announcer.post({id, false}, false);
      expected.push_back(macro_state(id, false));
    }
  }
  {
    std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  announcer.flush();
  EXPECT_EQ(emitted(), expected);

  // Drained, the ring takes notes again where it left off.
  expected.clear();
  machine.shell.set_emit_observer(nullptr);
  const std::size_t before = emitted().size();
  for (int i = 0; i < 1500; ++i) serial("again" + std::to_string(i), true);
  announcer.wake();
  announcer.flush();
  const auto all = emitted();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), expected);
}

TEST(RingNoteNumber, ComesBackWholeAcrossEveryWrapOfItsLowBits) {
  constexpr std::uint64_t kWrap = std::uint64_t{1} << 32;
  struct Case {
    std::uint64_t number;
    std::uint64_t emitted;  // the queue's notes emitted when the thread looks at the note
  };
  const Case cases[] = {
      {0, 0},
      {7, 3},
      {kWrap - 1, kWrap - 1},
      {kWrap, kWrap - 2},           // the low bits wrapped since the queue's last note out
      {kWrap + 2, kWrap + 5},       // a queue note posted alongside went out first
      {kWrap - 3, kWrap + 4},       // the same across the wrap
      {5 * kWrap + 1000, 5 * kWrap - 1000},
      {kWrap / 2 - 1 + 9, 9},       // the farthest ahead it may be
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::widen_ring_number(static_cast<std::uint32_t>(c.number), c.emitted), c.number)
        << c.number << " near " << c.emitted;
  }
}

TEST_F(AnnouncerTest, EachStopGoesOutAfterItsStartAndBeforeTheNextStartAcrossBothRoads) {
  // As in the engine: one serial poster (the dispatcher) posts each start, then hands the run to a
  // player thread, which posts the stop by the queue; a macro starts again only once its last run
  // has posted its stop. Several players post at once.
  constexpr int kPlayers = 4;
  constexpr int kStarts = 4000;
  struct Player {
    std::atomic<int> job{-1};  // the start to stop, or -1
    std::atomic<bool> idle{true};
  };
  std::vector<Player> players(kPlayers);
  std::atomic<bool> done{false};
  engine::Announcer announcer(machine.app());
  std::vector<std::thread> threads;
  for (int p = 0; p < kPlayers; ++p) {
    threads.emplace_back([&, p] {
      Player& me = players[static_cast<std::size_t>(p)];
      while (!done.load()) {
        const int job = me.job.exchange(-1);
        if (job < 0) {
          std::this_thread::yield();
          continue;
        }
        announcer.post({"m" + std::to_string(p), false});
        me.idle.store(true);
      }
    });
  }
  for (int i = 0; i < kStarts; ++i) {
    Player& player = players[static_cast<std::size_t>(i % kPlayers)];
    while (!player.idle.load()) std::this_thread::yield();
    player.idle.store(false);
    announcer.post_serial("m" + std::to_string(i % kPlayers), true);
    announcer.wake();
    player.job.store(i);
  }
  for (Player& player : players) {
    while (!player.idle.load()) std::this_thread::yield();
  }
  done.store(true);
  for (auto& thread : threads) thread.join();
  announcer.flush();

  std::map<std::string, std::vector<std::string>> by_id;
  const auto all = emitted();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(2 * kStarts));
  for (const std::string& payload : all) {
    const auto id = payload.substr(7, payload.find('"', 7) - 7);
    by_id[id].push_back(payload);
  }
  ASSERT_EQ(by_id.size(), static_cast<std::size_t>(kPlayers));
  for (const auto& [id, notes] : by_id) {
    for (std::size_t n = 0; n < notes.size(); ++n) {
      ASSERT_EQ(notes[n], macro_state(id, n % 2 == 0)) << "note " << n << " of " << id;
    }
  }
}

// The thread sleeps only after saying so and looking once more; a poster that wakes it after its
// post either is seen by that look or sees that it must wake the thread. A note posted at every
// distance from the thread's going to sleep, by either path, must go out without another post or
// a flush to shake it loose.
TEST_F(AnnouncerTest, ANotePostedAsTheThreadGoesToSleepGoesOutWithoutAnotherPost) {
  struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
  };
  const auto seen = std::make_shared<Seen>();
  machine.shell.set_emit_observer([seen](std::string_view, std::string_view) {
    std::lock_guard lock(seen->mutex);
    ++seen->count;
    seen->changed.notify_all();
  });
  machine.shell.fail_emits(true);  // counted above, not kept
  engine::Announcer announcer(machine.app());
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr int kTries = 800;
#else
  constexpr int kTries = 4000;
#endif
  for (int i = 1; i <= kTries; ++i) {
    // Around the thread's stay-awake after its last batch, in steps of a microsecond.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(i % 120);
    while (std::chrono::steady_clock::now() < until) {
    }
    if (i % 2 == 0) {
      announcer.post_serial("s", true);
      announcer.wake();
    } else {
      announcer.post({"q", true});
    }
    std::unique_lock lock(seen->mutex);
    ASSERT_TRUE(seen->changed.wait_for(lock, std::chrono::seconds(2), [&] { return seen->count >= i; }))
        << "try " << i << ": the note did not go out";
  }
}

}  // namespace
}  // namespace qm::test
