#include "engine/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <utility>

#include "engine/dispatch_rules.hpp"
#include "engine/player.hpp"

namespace qm::engine {

namespace {

// Starts a macro with the map's mutex held, into its fresh entry: the start is queued for the
// pages (the mutex makes the dispatcher's posts serial, whatever thread dispatches), then a player
// gets the job. Queued first, so that the player's stop can only come after it.
// False when no player could be had: the entry goes again and the pages hear at once that it stopped.
// `last`: no match of the event comes after this one, so the run may take over the caller's
// reference to the list instead of taking one of its own; the caller leaves the list alone after.
bool start_locked(const std::shared_ptr<EngineState>& state, RunningMap& running, RunningMap::iterator entry,
                  std::shared_ptr<const MacroSnapshot>& list, const MacroSnapshot::Match& match, bool last) {
  const model::MacroDef& macro = list->macros()[match.position];
  // The id lives in the list, which the caller holds for the whole event, or the run does once it
  // has taken the caller's reference; the run itself goes to the player without another reference
  // taken and dropped here.
  const std::string_view id = macro.id;
  std::shared_ptr<PlayerRun> run;
  try {
    // Nothing is moved if the allocation fails.
    run = last ? std::make_shared<PlayerRun>(std::move(list), id) : std::make_shared<PlayerRun>(list, id);
  } catch (...) {
    running.erase(entry);
    throw;
  }
  entry->second = run_flag_of(run);
  state->announcer->post_serial(id, true);
  bool playing = false;
  try {
    playing = state->players.start(state->start_thread,
                                   PlayerJob{state->app, macro.actions, std::move(run), match.pause_after_pass});
  } catch (...) {
    // A fatal error: the map keeps its mark, and the pages must not show a macro that never plays.
    state->announcer->post_serial(id, false);
    throw;
  }
  if (playing) return true;
  // Posted first: the entry may hold the last reference to the list that the id lives in.
  state->announcer->post_serial(id, false);
  running.erase(entry);
  return false;
}

using RunningMacros = decltype(EngineState::running_macros);

// The ids that a release stops, copied out of the list under its read lock: the map's entries hold
// their ids themselves, so a release needs nothing else of the list. Room for ids of the usual
// lengths (the page makes ids of at most nine) and a few macros on one trigger.
class ReleasedIds {
 public:
  static constexpr std::size_t kCount = 4;
  static constexpr std::size_t kCapacity = 16;

  // False when the id is too long or there is no capacity left: the release then holds the list.
  bool add(std::string_view id) {
    if (count_ == kCount || id.size() > kCapacity) return false;
    std::copy(id.begin(), id.end(), text_[count_].begin());
    size_[count_] = static_cast<std::uint8_t>(id.size());
    ++count_;
    return true;
  }
  std::size_t size() const { return count_; }
  std::string_view operator[](std::size_t i) const { return {text_[i].data(), size_[i]}; }

 private:
  std::array<std::array<char, kCapacity>, kCount> text_;
  std::array<std::uint8_t, kCount> size_{};
  std::size_t count_ = 0;
};

// Under the map's mutex; the player only needs to see its flag fall, and the erase orders nothing else.
void stop_entry(RunningMap& map, RunningMap::iterator entry) {
  entry->second->store(false, std::memory_order_release);
  map.erase(entry);
}

// Stops the macro `id` if it runs; false when the map's lock carries the failure mark.
bool stop_running(RunningMacros& running, std::string_view id) {
  if (running.failure.is_set()) return false;
  std::lock_guard lock(running.lock);
  if (running.failure.is_set()) return false;
  // Marked while the mutex is still held, as in the walk below.
  try {
    if (const auto found = running.map.find(id); found != running.map.end()) stop_entry(running.map, found);
  } catch (...) {
    running.failure.set();
    throw;
  }
  return true;
}

// What an event leaves to do once its macros are started and stopped, off the path to the players.
struct DeferredWork {
  bool announced = false;
  bool started = false;
  std::uint32_t bits() const { return (announced ? 1u : 0u) | (started ? 2u : 0u); }
  static DeferredWork from_bits(std::uint32_t bits) { return {(bits & 1u) != 0, (bits & 2u) != 0}; }
  void add(DeferredWork other) {
    announced = announced || other.announced;
    started = started || other.started;
  }
};

void complete_deferred(EngineState& state, DeferredWork after) {
  if (after.announced) state.announcer->wake();
  if (after.started) state.players.keep_one_ready(state.start_thread);
}

DispatchOutcome dispatch_leaving_after(const std::shared_ptr<EngineState>& state, InputEvent event, DeferredWork& after) {
  auto& running = state->running_macros;
  // Whether the event came before the latest stop is known only under the map's mutex: set there.
  EventFacts facts;
  facts.press = event.kind == InputEvent::KeyDown || event.kind == InputEvent::MouseDown;
  facts.focused = state->main_focused.load();
  // Pressing a trigger while using the program's own window starts nothing; a release still stops.
  if (changes_nothing(facts)) return DispatchOutcome::Continue;
  const TriggerKind kind =
      event.kind == InputEvent::KeyDown || event.kind == InputEvent::KeyUp ? TriggerKind::Key : TriggerKind::Mouse;

  // One whole list for the whole event, even if it is replaced meanwhile. An event that matches
  // nothing, or a release that stops macros whose ids it can copy, needs the list only under its
  // read lock, and leaves the list's count alone, a line last written by whichever thread
  // dispatched the press before. Any other event holds a reference to the list, and never holds the
  // read lock with the map's mutex: a start may hand its player to code that replaces the list.
  auto& macros = state->macro_list;
  if (macros.failure.is_set()) return DispatchOutcome::EndThread;
  std::shared_lock list_lock(macros.lock);
  if (macros.failure.is_set()) return DispatchOutcome::EndThread;
  const MacroSnapshot* walked = macros.snapshot.get();
  // By position, not by iterator: once the last match has started, the list may be held only by
  // its run, which a stop on another thread can end as soon as the map's mutex is released.
  const std::span<const MacroSnapshot::Match> matches = walked->matching(kind, event.code);
  if (matches.empty()) return DispatchOutcome::Continue;
  if (!facts.press) {
    ReleasedIds ids;
    bool copied = true;
    for (const MacroSnapshot::Match& match : matches) {
      if (release_may_stop(match.toggle) && !ids.add(walked->macros()[match.position].id)) {
        copied = false;
        break;
      }
    }
    if (copied) {
      list_lock.unlock();
      for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!stop_running(running, ids[i])) return DispatchOutcome::EndThread;
      }
      return DispatchOutcome::Continue;
    }
  }
  std::shared_ptr<const MacroSnapshot> list = macros.snapshot;
  list_lock.unlock();

  if (running.failure.is_set()) return DispatchOutcome::EndThread;
  std::unique_lock lock(running.lock);
  if (running.failure.is_set()) return DispatchOutcome::EndThread;
  bool announced = false;
  bool started = false;
  // The marking guard's rule, without its two looks at the thread's exception count per match:
  // an error leaving this block marks the map while the mutex is still held.
  try {
    facts.after_latest_stop = event.stops_seen == running.stops.load();
    RunningMap::iterator found = running.map.end();
    decide_event(
        walked->macros(), matches, facts,
        [&](std::string_view id) {
          found = running.map.find(id);
          return found != running.map.end();
        },
        [&](std::size_t i, Verdict verdict) {
          if (verdict == Verdict::Stop) {
            stop_entry(running.map, found);
            return;
          }
          const MacroSnapshot::Match& match = matches[i];
          const auto entry = running.map.try_emplace(walked->macros()[match.position].id).first;
          announced = true;
          started = start_locked(state, running.map, entry, list, match, i + 1 == matches.size()) || started;
        });
  } catch (...) {
    running.failure.set();
    throw;
  }
  after = {announced, started};
  return DispatchOutcome::Continue;
}

enum class Drain { Done, HeldElsewhere, Ended };

// Dispatches the queued events for as long as it holds the role, each event's after-work done at
// once or, with `left`, gathered there. HeldElsewhere: the holder looks at the queue when it lets go.
// Ended: a lock carries the failure mark, and the channel is closed for everyone.
Drain drain_events(InputChannel& channel, const std::shared_ptr<EngineState>& state, DeferredWork* left) {
  do {
    if (!channel.try_take_role()) return Drain::HeldElsewhere;
    while (const auto event = channel.pop()) {
      DispatchOutcome outcome;
      if (left != nullptr) {
        DeferredWork after;
        outcome = dispatch_leaving_after(state, *event, after);
        left->add(after);
      } else {
        outcome = dispatch_event(state, *event);
      }
      // A player woken for this press and left without a job goes back to sleep now.
      state->players.park_woken();
      if (outcome == DispatchOutcome::EndThread) {
        channel.close_receiver();
        (void)channel.release_role();
        return Drain::Ended;
      }
    }
  } while (channel.release_role());
  return Drain::Done;
}

// Asks for the cache lines of `object`, to be written, without waiting for them.
template <typename T>
void ask_for_lines(const T& object) {
#if defined(__GNUC__)
  constexpr std::size_t kLine = 64;
  const char* const first = reinterpret_cast<const char*>(&object);
  for (std::size_t at = 0; at < sizeof(T); at += kLine) __builtin_prefetch(first + at, 1, 3);
  __builtin_prefetch(first + sizeof(T) - 1, 1, 3);
#else
  (void)object;
#endif
}

// The woken players' work: the dispatcher's role for the presses the hooks queued without a wake.
class DispatchWork final : public WokenPlayerWork {
 public:
  DispatchWork(std::shared_ptr<InputChannel> channel, std::weak_ptr<EngineState> state)
      : channel_(std::move(channel)), state_(std::move(state)) {}

  std::uint32_t run() override {
    // A player just woken, on a processor that was idle, finds most of what the dispatch touches
    // last written by other threads: asked for at once, the lines come in together instead of one
    // miss after another on the way to its first send.
    ask_for_lines(*channel_);
    const auto state = state_.lock();
    if (!state) return 0;
    ask_for_lines(state->macro_list);
    ask_for_lines(state->running_macros);
    DeferredWork left;
    (void)drain_events(*channel_, state, &left);
    return left.bits();
  }

  void complete(std::uint32_t deferred) override {
    if (const auto state = state_.lock()) complete_deferred(*state, DeferredWork::from_bits(deferred));
  }

 private:
  const std::shared_ptr<InputChannel> channel_;
  const std::weak_ptr<EngineState> state_;
};

}  // namespace

DispatchOutcome dispatch_event(const std::shared_ptr<EngineState>& state, InputEvent event) {
  DeferredWork after;
  const DispatchOutcome outcome = dispatch_leaving_after(state, event, after);
  if (outcome == DispatchOutcome::Continue) complete_deferred(*state, after);
  return outcome;
}

void run_dispatcher(InputReceiver events_rx, std::shared_ptr<EngineState> state) {
  InputChannel& channel = events_rx.channel();
  state->players.set_woken_work(std::make_shared<DispatchWork>(events_rx.shared_channel(), state));
  struct WorkUnset {
    PlayerPool& players;
    ~WorkUnset() { players.set_woken_work(nullptr); }
  } unset{state->players};

  for (;;) {
    // Read before the look: a send after it changes the count, so the wait returns.
    const std::uint32_t seen = channel.changes();
    switch (channel.status()) {
      case InputChannel::Status::Closed: return;
      case InputChannel::Status::Empty: channel.wait_change(seen); continue;
      case InputChannel::Status::HasEvents: break;
    }
    switch (drain_events(channel, state, nullptr)) {
      case Drain::Ended: return;
      case Drain::Done: break;
      // A player holds the role and looks at the queue when it lets go, so this thread sleeps until
      // the next send (or the senders' end, which a holder letting go makes known).
      case Drain::HeldElsewhere: channel.wait_change(seen); break;
    }
  }
}

}  // namespace qm::engine
