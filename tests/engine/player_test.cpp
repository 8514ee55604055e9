// The player as traces: a macro written as text, played as the player pool plays it (resting 1 ms
// after each pass when the pause rule says so) on the simulated desktop and clock until a stop, and
// every record it handed to the desktop, stamped with the clock's time since the start.
//
//   play:   the actions, separated by spaces. d:<vk> and u:<vk> press and release a key by its
//           virtual-key code (decimal: 65 is A); md:<button> and mu:<button> a mouse button (1 left,
//           2 right, 3 middle, 4 X1, 5 X2); t:<ms> a delay. - in place of the number leaves it out
//           (t:- is a delay without its milliseconds). Any other action in full: its type, then the
//           numbers it carries in brackets: keyDown(button=1,ms=1), keyUp(), KeyDown(vk=65).
//   stop:   <n> sent: the run flag is cleared as the n-th record goes out; <t>ms: at the end of the
//           first sleep that reaches t ms (a wait spins through its last 2 ms: a wait of 2 ms or
//           less never sleeps).
//   expect: the records sent, separated by commas, or - for none: the time in ms since the start,
//           then key <scan code in hex> with ext and up for those flags (65 goes out as key 1E,
//           66 as key 30, 163 as key 1D ext), or mouse <flags> (left-down, x-up, ...) with data:<n>
//           for a nonzero mouseData. Anything else a record carries shows too: vk <hex> for a
//           virtual-key code, no-scan without the scan-code flag, flags:<hex> for other bits,
//           move:<dx>,<dy>, time:<n>, untagged without the own-input tag.
// Every trace ends with one "macro-state" announcement that the macro stopped.
#include "engine/player.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <iomanip>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/keyboard_hook.hpp"
#include "engine/mouse_hook.hpp"
#include "engine/synthetic_input.hpp"
#include "support/engine_fixture.hpp"
#include "support/trace_text.hpp"

namespace qm::test {
namespace {

using engine::Press;
using model::Action;
using platform::sim::SentInput;

Action key_down(std::uint32_t vk) { return {"keyDown", vk, {}, {}}; }
Action key_up(std::uint32_t vk) { return {"keyUp", vk, {}, {}}; }
Action delay(std::optional<std::uint32_t> ms) { return {"delay", {}, {}, ms}; }

constexpr std::uint32_t kA = 0x41;

// A player's life for one start, as the pool runs it: plays until stopped, then tells the pages.
void play_macro(shell::AppHandle app, std::string_view id, std::span<const Action> actions, engine::RunFlag flag,
                bool pause_after_pass) {
  engine::play_until_stopped(app, actions, flag, pause_after_pass);
  (void)engine::emit_macro_state(app, {std::string(id), false});
}

struct PlayerTrace {
  std::vector<Action> actions;
  std::optional<std::size_t> stop_after_sent;
  std::optional<std::chrono::nanoseconds> stop_at;
  std::vector<std::string> expected;
};

// A number, or nothing for -.
std::optional<std::uint32_t> number_of(const std::string& text, const std::string& word) {
  if (text == "-") return std::nullopt;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("not a number in " + word);
  }
  return static_cast<std::uint32_t>(std::stoul(text));
}

Action action_of(const std::string& word) {
  if (const auto open = word.find('('); open != std::string::npos && word.back() == ')') {
    Action action{word.substr(0, open), {}, {}, {}};
    for (const std::string& field : split(word.substr(open + 1, word.size() - open - 2), ',')) {
      const auto equals = field.find('=');
      const std::string name = field.substr(0, equals);
      const auto value = number_of(equals == std::string::npos ? "" : field.substr(equals + 1), word);
      if (name == "vk") {
        action.vk = value;
      } else if (name == "button") {
        action.button = value;
      } else if (name == "ms") {
        action.ms = value;
      } else {
        throw std::invalid_argument("an action carries vk, button and ms: " + word);
      }
    }
    return action;
  }
  const auto colon = word.find(':');
  const std::string kind = word.substr(0, colon);
  const auto value = number_of(colon == std::string::npos ? "" : word.substr(colon + 1), word);
  if (kind == "d") return {"keyDown", value, {}, {}};
  if (kind == "u") return {"keyUp", value, {}, {}};
  if (kind == "md") return {"mouseDown", {}, value, {}};
  if (kind == "mu") return {"mouseUp", {}, value, {}};
  if (kind == "t") return {"delay", {}, {}, value};
  throw std::invalid_argument("no such action: " + word);
}

PlayerTrace parse(const std::string& text) {
  PlayerTrace trace;
  for (const std::string& section : split(text, '|')) {
    const auto colon = section.find(':');
    const std::string name = section.substr(0, colon);
    const std::string body = colon == std::string::npos ? "" : section.substr(colon + 1);
    if (name == "play") {
      for (const std::string& word : split(body, ' ')) trace.actions.push_back(action_of(word));
    } else if (name == "stop") {
      const auto words = split(body, ' ');
      if (words.size() == 2 && words[1] == "sent") {
        trace.stop_after_sent = number_of(words[0], body);
      } else if (words.size() == 1 && words[0].size() > 2 && words[0].ends_with("ms")) {
        trace.stop_at = std::chrono::milliseconds(*number_of(words[0].substr(0, words[0].size() - 2), body));
      } else {
        throw std::invalid_argument("a stop is <n> sent or <t>ms: " + body);
      }
    } else if (name == "expect") {
      if (split(body, ' ') != std::vector<std::string>{"-"}) trace.expected = split(body, ',');
    } else {
      throw std::invalid_argument("no such section: " + name);
    }
  }
  if (!trace.stop_after_sent && !trace.stop_at) throw std::invalid_argument("a trace needs its stop: " + text);
  return trace;
}

std::string hex(std::uint64_t value) {
  std::ostringstream out;
  out << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << value;
  return out.str();
}

std::string milliseconds_text(std::chrono::nanoseconds since_start) {
  std::ostringstream out;
  if (since_start % std::chrono::milliseconds(1) == std::chrono::nanoseconds(0)) {
    out << since_start / std::chrono::milliseconds(1);
  } else {
    out << std::fixed << std::setprecision(6) << std::chrono::duration<double, std::milli>(since_start).count();
  }
  return out.str() + "ms";
}

// One record as the trace shows it: what a player normally sends in a few words, anything else
// spelled out, so that a wrong field cannot pass unseen.
std::string record_text(const SentInput& sent) {
  std::ostringstream out;
  std::uint64_t extra_info = 0;
  std::uint32_t time = 0;
  if (sent.keyboard) {
    const auto& key = sent.key;
    std::uint32_t flags = key.dwFlags;
    out << "key " << hex(key.wScan);
    if (key.wVk != 0) out << " vk " << hex(key.wVk);
    if (!(flags & platform::kKeyeventfScanCode)) out << " no-scan";
    if (flags & platform::kKeyeventfExtendedKey) out << " ext";
    if (flags & platform::kKeyeventfKeyUp) out << " up";
    flags &= ~(platform::kKeyeventfScanCode | platform::kKeyeventfExtendedKey | platform::kKeyeventfKeyUp);
    if (flags != 0) out << " flags:" << hex(flags);
    extra_info = key.dwExtraInfo;
    time = key.time;
  } else {
    const auto& mouse = sent.mouse;
    struct Bit {
      std::uint32_t flag;
      const char* name;
    };
    static constexpr Bit kBits[] = {
        {platform::kMouseeventfLeftDown, "left-down"},     {platform::kMouseeventfLeftUp, "left-up"},
        {platform::kMouseeventfRightDown, "right-down"},   {platform::kMouseeventfRightUp, "right-up"},
        {platform::kMouseeventfMiddleDown, "middle-down"}, {platform::kMouseeventfMiddleUp, "middle-up"},
        {platform::kMouseeventfXDown, "x-down"},           {platform::kMouseeventfXUp, "x-up"},
    };
    std::uint32_t flags = mouse.dwFlags;
    out << "mouse";
    char separator = ' ';
    for (const Bit& bit : kBits) {
      if (!(flags & bit.flag)) continue;
      out << separator << bit.name;
      separator = '+';
      flags &= ~bit.flag;
    }
    if (flags != 0) out << " flags:" << hex(flags);
    if (mouse.mouseData != 0) out << " data:" << mouse.mouseData;
    if (mouse.dx != 0 || mouse.dy != 0) out << " move:" << mouse.dx << ',' << mouse.dy;
    extra_info = mouse.dwExtraInfo;
    time = mouse.time;
  }
  if (time != 0) out << " time:" << time;
  if (extra_info != engine::kOwnInputTag) out << " untagged";
  return out.str();
}

// Clears the run flag of a player that has not met its stop within a few seconds of real time, so
// that a broken player fails its trace instead of hanging the suite.
class Watchdog {
 public:
  explicit Watchdog(engine::RunFlag flag)
      : thread_([this, flag = std::move(flag)] {
          std::unique_lock lock(mutex_);
          if (changed_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
          fired_ = true;
          flag->store(false);
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() { (void)finish(); }

  // Whether the watchdog had to stop the player.
  bool finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// Plays the trace's macro on the test thread over a fresh machine and returns the records sent.
std::vector<std::string> play(const PlayerTrace& trace, SimMachine& machine) {
  constexpr std::size_t kMostRecords = 200;  // far beyond any trace: a player that runs away stops here
  auto flag = engine::make_run_flag();
  const auto start = machine.sim_clock.now();
  std::vector<std::string> sent;
  machine.desktop.set_send_observer([&](const SentInput& input) {
    sent.push_back(milliseconds_text(machine.sim_clock.now() - start) + " " + record_text(input));
    if (sent.size() == trace.stop_after_sent || sent.size() == kMostRecords) flag->store(false);
  });
  machine.sim_clock.set_after_sleep([&](std::size_t) {
    if (trace.stop_at && machine.sim_clock.now() - start >= *trace.stop_at) flag->store(false);
  });
  Watchdog watchdog(flag);
  play_macro(machine.app(), "m", trace.actions, flag, engine::pauses_after_pass(trace.actions));
  if (watchdog.finish()) sent.push_back("(still playing after 5 s of real time: stopped by the test)");
  return sent;
}

void check(const std::string& text) {
  SCOPED_TRACE(text);
  const PlayerTrace trace = parse(text);
  SimMachine machine;
  const auto sent = play(trace, machine);
  EXPECT_EQ(trace.expected, sent) << "the records sent:\n" << diff(trace.expected, sent);
  EXPECT_EQ(machine.shell.payloads("macro-state"), std::vector<std::string>{macro_state("m", false)});
}

TEST(PlayerTrace, EachMacroSendsWhatItsTraceSays) {
  const char* const traces[] = {
      // A macro without a delay rests 1 ms after each pass; the stop ends the pass, and nothing is
      // held, so nothing more goes out.
      "play: d:65 u:65 | stop: 4 sent | expect: 0ms key 1E, 0ms key 1E up, 1ms key 1E, 1ms key 1E up",
      // A macro with a delay runs its passes back to back, the delay being its only wait; a key
      // down when the stop ends a pass is released at once.
      "play: d:65 u:65 t:50 | stop: 5 sent"
      " | expect: 0ms key 1E, 0ms key 1E up, 50ms key 1E, 50ms key 1E up, 100ms key 1E, 100ms key 1E up",
      // A delay without its milliseconds waits nothing (and the macro, having a delay, does not
      // rest between passes); a key pressed on every pass is released once.
      "play: d:65 t:- | stop: 3 sent | expect: 0ms key 1E, 0ms key 1E, 0ms key 1E, 0ms key 1E up",
      // At the stop, the held keys are released, then the held buttons, each in the order they
      // were taken: A, released and pressed again, goes behind B.
      "play: d:65 d:66 md:2 md:1 u:65 d:65 | stop: 6 sent"
      " | expect: 0ms key 1E, 0ms key 30, 0ms mouse right-down, 0ms mouse left-down, 0ms key 1E up, 0ms key 1E,"
      " 0ms key 30 up, 0ms key 1E up, 0ms mouse right-up, 0ms mouse left-up",
      // An extended key keeps its flag on the release the stop sends.
      "play: d:163 t:5 | stop: 3ms | expect: 0ms key 1D ext, 3ms key 1D ext up",
      // Actions without their own number (another one does not stand in), of another type (the
      // type's spelling counts) and buttons outside 1..5 send nothing, hold nothing and wait
      // nothing: each pass is the 10 ms delay and the release of A.
      "play: keyDown(button=1,ms=1) keyUp() mouseDown(vk=1) mouseUp(vk=1,ms=1) keydown(vk=65) KeyDown(vk=65)"
      " md:0 md:6 mu:0 t:- t:10 u:65 | stop: 3 sent | expect: 10ms key 1E up, 20ms key 1E up, 30ms key 1E up",
      // A stop during a long delay ends the wait and skips the rest of the pass: B is never
      // pressed, and A and the X1 button go up at the stop, not from the pass ten minutes on.
      "play: md:4 d:65 t:600000 d:66 u:65 mu:4 | stop: 5ms"
      " | expect: 0ms mouse x-down data:1, 0ms key 1E, 5ms key 1E up, 5ms mouse x-up data:1",
      // A release goes out for a key this player never pressed.
      "play: u:66 | stop: 1 sent | expect: 0ms key 30 up",
  };
  for (const char* trace : traces) check(trace);
}

TEST(PauseRule, OnlyMacrosWithADelayAndTwoActionsRunWithoutAPause) {
  struct Case {
    std::vector<Action> actions;
    bool pauses;
  };
  const Case cases[] = {
      {{}, true},
      {{delay(100)}, true},
      {{key_down(kA), key_up(kA)}, true},
      {{key_down(kA), key_up(kA), delay(50)}, false},
      {{key_down(kA), delay(std::nullopt)}, false},
      {{delay(0), delay(0)}, false},
      {{key_down(kA), {"Delay", {}, {}, 5}}, true},
      {{{"bogus", {}, {}, {}}, delay(5)}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(engine::pauses_after_pass(cases[i].actions), cases[i].pauses) << i;
}

TEST(SyntheticInput, KeysGoByScanCodeWithTheExtendedFlagForExactlyFourteenKeys) {
  const std::uint32_t extended[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D, 0x2E, 0x6F, 0x90, 0xA3, 0xA5};
  std::size_t count = 0;
  for (std::uint32_t vk = 0; vk < 256; ++vk) count += engine::is_extended_key(vk);
  EXPECT_EQ(count, 14u);
  for (const auto vk : extended) EXPECT_TRUE(engine::is_extended_key(vk)) << vk;
  for (const std::uint32_t vk : {0x5Bu, 0x5Cu, 0x5Du, 0xA2u, 0xA4u, 0x0Du, 0x100u + 0x23u}) EXPECT_FALSE(engine::is_extended_key(vk)) << vk;

  platform::sim::SimDesktop desktop;
  desktop.set_scan_code(0x1234, 0xABCDE);  // only the low 16 bits go out
  struct Case {
    std::uint32_t vk;
    Press press;
    std::uint16_t scan;
    std::uint32_t flags;
  };
  const Case cases[] = {{0xA3, Press::Down, 0x1D, 0x9}, {0xA3, Press::Up, 0x1D, 0xB}, {0xA2, Press::Down, 0x1D, 0x8},
                        {0xA2, Press::Up, 0x1D, 0xA},   {0x5B, Press::Down, 0x5B, 0x8}, {0x1234, Press::Down, 0xBCDE, 0x8},
                        {0xFF, Press::Up, 0, 0xA}};
  for (const auto& c : cases) {
    engine::send_key(desktop, c.vk, c.press);
    const auto record = desktop.sent().back().key;
    EXPECT_EQ(record.wVk, 0);
    EXPECT_EQ(record.wScan, c.scan) << c.vk;
    EXPECT_EQ(record.dwFlags, c.flags) << c.vk;
    EXPECT_EQ(record.time, 0u);
    EXPECT_EQ(record.dwExtraInfo, engine::kOwnInputTag);
  }
}

TEST(SyntheticInput, TheMouseButtonTable) {
  struct Row {
    std::uint32_t button, down, up, data;
  };
  const Row rows[] = {{1, 0x2, 0x4, 0}, {2, 0x8, 0x10, 0}, {3, 0x20, 0x40, 0}, {4, 0x80, 0x100, 1}, {5, 0x80, 0x100, 2}};
  for (const auto& row : rows) {
    for (const Press press : {Press::Down, Press::Up}) {
      const auto record = engine::mouse_button_record(row.button, press);
      ASSERT_TRUE(record);
      EXPECT_EQ(record->dwFlags, press == Press::Down ? row.down : row.up);
      EXPECT_EQ(record->mouseData, row.data);
      EXPECT_EQ(record->dx, 0);
      EXPECT_EQ(record->dy, 0);
      EXPECT_EQ(record->dwExtraInfo, engine::kOwnInputTag);
    }
  }
  for (const std::uint32_t button : {0u, 6u, 0xFFFFFFFFu}) EXPECT_FALSE(engine::mouse_button_record(button, Press::Down));
}

TEST(MacroStatePayload, CompactWithEscapes) {
  using engine::MacroStatePayload;
  EXPECT_EQ(engine::to_compact_json(MacroStatePayload{"a1", true}), R"({"id":"a1","running":true})");
  EXPECT_EQ(engine::to_compact_json(MacroStatePayload{"q\"b\\s/é\x01", false}),
            "{\"id\":\"q\\\"b\\\\s/é\\u0001\",\"running\":false}");
  // Bytes that are not UTF-8 cannot come from the page; should they appear, they are replaced, not fatal.
  EXPECT_EQ(engine::to_compact_json(MacroStatePayload{"a\xFF", true}), "{\"id\":\"a\xEF\xBF\xBD\",\"running\":true}");
}

// A macro that presses End on the desktop with the hooks running stops nothing.
class PlayerOnDesktopTest : public EngineTest {};

TEST_F(PlayerOnDesktopTest, EndSentByAMacroStopsNothing) {
  std::thread hooks([this] { machine.desktop.run_hooks(&engine::keyboard_hook_proc, &engine::mouse_hook_proc); });
  machine.desktop.wait_hooks_installed();
  auto other = engine::make_run_flag();
  state->running_macros.map.emplace("other", other);
  auto flag = engine::make_run_flag();
  machine.desktop.set_send_observer([&](const SentInput&) { flag->store(false); });
  play_macro(machine.app(), "m", std::vector<Action>{key_down(engine::kVkEnd)}, flag, true);
  ASSERT_TRUE(machine.desktop.wait_received(2));
  machine.desktop.stop_hooks();
  hooks.join();
  EXPECT_TRUE(other->load());
  EXPECT_EQ(state->running_macros.map.size(), 1u);
  const auto received = machine.desktop.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].key.vkCode, engine::kVkEnd);
  EXPECT_EQ(received[0].key.dwExtraInfo, engine::kOwnInputTag);
  EXPECT_EQ(received[0].key.flags & platform::kLlkhfExtended, platform::kLlkhfExtended);
  EXPECT_EQ(received[1].message, platform::kWmKeyUp);
  EXPECT_TRUE(drain().empty());
}

}  // namespace
}  // namespace qm::test
