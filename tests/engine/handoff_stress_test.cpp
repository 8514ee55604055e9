// The hand-offs between the hook, the dispatcher, the player pool and the announcer, on their real
// threads: a trigger pressed right behind another event must be dispatched and announced at once,
// whoever takes the press up, and never wait for a later event to shake it loose. A lost wake-up
// shows as a start that does not come within the bound; such faults come once in tens or
// thousands of tries, so each case runs many.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "engine/dispatcher.hpp"
#include "engine/engine_operations.hpp"
#include "engine/keyboard_hook.hpp"
#include "support/engine_fixture.hpp"

namespace qm::test {
namespace {

using Steady = std::chrono::steady_clock;

constexpr std::uint32_t kTrigger = 0x72;  // F3, a hold macro's trigger
constexpr std::uint32_t kOther = 0x58;    // X, no trigger
// Holds on a loaded machine; a press lost until the next event is never dispatched at all here.
constexpr auto kBound = std::chrono::seconds(2);

// Tries per case: enough to catch a fault of one in a thousand with high probability (5,000 tries
// miss it with a chance of 0.7 %). A sanitizer's build runs many times slower, and its threads
// interleave otherwise: fewer tries there. QM_STRESS_TRIES sets another count.
int tries() {
  if (const char* text = std::getenv("QM_STRESS_TRIES")) {
    const int n = std::atoi(text);
    if (n > 0) return n;
  }
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  return 1000;
#else
  return 5000;
#endif
}

// Counts the starts and stops that reach the pages, without keeping them.
struct Announced {
  std::mutex mutex;
  std::condition_variable changed;
  long starts = 0;
  long stops = 0;

  bool wait(long& counter, long n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kBound, [&] { return counter >= n; });
  }
};

class HandoffStressTest : public EngineTest {
 protected:
  HandoffStressTest() : EngineTest(true) {
    announced = std::make_shared<Announced>();
    machine.shell.set_emit_observer([seen = announced](std::string_view event, std::string_view payload) {
      if (event != "macro-state") return;
      std::lock_guard lock(seen->mutex);
      (payload.find("true") != std::string_view::npos ? seen->starts : seen->stops)++;
      seen->changed.notify_all();
    });
    // Counted by the observer only: ten thousand starts kept as text would be waited on by scans.
    machine.shell.fail_emits(true);
    model::MacroDef hold;
    hold.id = "h";
    hold.name = "hold";
    hold.trigger = model::Trigger{"key", kTrigger};
    hold.mode = "hold";
    // Sends nothing: only the path to the start is under test, and the recorder stays small.
    hold.actions = {{"delay", {}, {}, 1}};
    engine::set_macro_list(*state, {hold});
    dispatcher = std::thread([rx = std::move(*rx), s = state]() mutable { engine::run_dispatcher(std::move(rx), s); });
  }
  ~HandoffStressTest() override {
    engine::stop_all_running(*state);
    state->macro_list.failure.set();  // the dispatcher ends at the next event
    key(platform::kWmKeyDown, 0x7B);
    dispatcher.join();
    state->announcer->flush();
    // Every player that started has told of its stop before the machine goes.
    const long starts = [&] {
      std::lock_guard lock(announced->mutex);
      return announced->starts;
    }();
    (void)announced->wait(announced->stops, starts);
  }

  static void key(std::uint64_t message, std::uint32_t vk) {
    platform::KeyboardHookRecord record;
    record.vkCode = vk;
    (void)engine::keyboard_hook_proc(0, message, record);
  }

  static void spin_for(std::chrono::microseconds gap) {
    if (gap.count() == 0) return;
    const auto until = Steady::now() + gap;
    while (Steady::now() < until) {
    }
  }

  // Waits, bounded, until a player waits parked, so that the next press wakes one early: the path on
  // which the dispatcher is not woken for the press.
  void until_a_player_parks() {
    const auto deadline = Steady::now() + kBound;
    while (state->players.parked() == 0 && Steady::now() < deadline) std::this_thread::yield();
  }

  // Runs `lead_in` then presses the trigger, `n` times; each press must be announced within the
  // bound, and its release must stop the macro. Returns how many presses were not.
  template <typename LeadIn>
  int lost_presses(int n, LeadIn lead_in) {
    int lost = 0;
    for (int i = 1; i <= n && lost == 0; ++i) {
      until_a_player_parks();
      lead_in();
      key(platform::kWmKeyDown, kTrigger);
      if (!announced->wait(announced->starts, i)) {
        ++lost;
        ADD_FAILURE() << "try " << i << ": the trigger's press was not dispatched within the bound";
        break;
      }
      key(platform::kWmKeyUp, kTrigger);
      if (!announced->wait(announced->stops, i)) {
        ++lost;
        ADD_FAILURE() << "try " << i << ": the trigger's release did not stop the macro within the bound";
      }
      // Let go only now, so that nothing but the trigger's press follows the lead-in; a release of
      // a key that is not down matches nothing.
      key(platform::kWmKeyUp, kOther);
    }
    return lost;
  }

  std::shared_ptr<Announced> announced;
  std::thread dispatcher;
};

// The dispatcher held up (as a list swap holds it) by the event before the trigger's press.
TEST_F(HandoffStressTest, ATriggerRightBehindAPressHeldUpByAListSwap) {
  int round = 0;
  EXPECT_EQ(lost_presses(tries(),
                         [&] {
                           std::unique_lock swap(state->macro_list.lock);
                           key(platform::kWmKeyDown, kOther);
                           // Long enough for whoever took the press up to be waiting on the lock.
                           spin_for(std::chrono::microseconds(100));
                           swap.unlock();
                           // The trigger follows at every distance from the holder's wake-up.
                           spin_for(std::chrono::microseconds(++round % 50));
                         }),
            0);
}

class TwoPressesStressTest : public HandoffStressTest, public ::testing::WithParamInterface<int> {};

// Two presses back to back: a key that is no trigger, then after `gap` microseconds the trigger.
TEST_P(TwoPressesStressTest, ATriggerPressedRightBehindAnotherKey) {
  const std::chrono::microseconds gap(GetParam());
  EXPECT_EQ(lost_presses(tries(),
                         [&] {
                           key(platform::kWmKeyDown, kOther);
                           spin_for(gap);
                         }),
            0);
}

INSTANTIATE_TEST_SUITE_P(Gaps, TwoPressesStressTest, ::testing::Values(0, 1, 10, 100),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "us"; });

// The trigger right behind a release: the release wakes the dispatcher thread, the press wakes early a
// player, and both race for the dispatch.
TEST_F(HandoffStressTest, ATriggerRightBehindARelease) {
  EXPECT_EQ(lost_presses(tries(),
                         [&] {
                           key(platform::kWmKeyDown, kOther);
                           key(platform::kWmKeyUp, kOther);
                         }),
            0);
}

// The trigger right behind End: the stop must not swallow the press that follows it.
TEST_F(HandoffStressTest, ATriggerRightBehindEnd) {
  EXPECT_EQ(lost_presses(tries(),
                         [&] {
                           key(platform::kWmKeyDown, engine::kVkEnd);
                           key(platform::kWmKeyUp, engine::kVkEnd);
                         }),
            0);
}

}  // namespace
}  // namespace qm::test
