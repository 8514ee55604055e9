#include "engine/player.hpp"

#include <algorithm>
#include <utility>

#include "model/event_payloads.hpp"

#include "engine/precise_wait.hpp"
#include "engine/synthetic_input.hpp"

namespace qm::engine {

std::string to_compact_json(const MacroStatePayload& payload) {
  // An id that is not valid UTF-8 must not turn the announcement into an error under the map's lock.
  return model::macro_state_payload(payload.id, payload.running);
}

std::optional<std::string> emit_macro_state(const shell::AppHandle& app, MacroStatePayload payload) {
  return app.shell().emit("macro-state", to_compact_json(payload));
}

bool pauses_after_pass(const std::vector<model::Action>& actions) {
  const bool has_delay = std::any_of(actions.begin(), actions.end(), [](const model::Action& a) { return a.type == "delay"; });
  return !has_delay || actions.size() < 2;
}

namespace {

void add_once(std::vector<std::uint32_t>& held, std::uint32_t code) {
  if (std::find(held.begin(), held.end(), code) == held.end()) held.push_back(code);
}

void remove_all(std::vector<std::uint32_t>& held, std::uint32_t code) {
  held.erase(std::remove(held.begin(), held.end(), code), held.end());
}

}  // namespace

void play_until_stopped(shell::AppHandle app, std::span<const model::Action> actions, const RunFlag& flag, bool pause_after_pass,
                        std::function<void()> after_start) {
  platform::InputPort& input = *app.platform().input;
  platform::ClockPort& clock = *app.platform().clock;
  std::vector<std::uint32_t> held_keys;
  std::vector<std::uint32_t> held_buttons;
  // Run where the macro waits anyway, so that sends meant to go back to back still do.
  const auto first_done = [&after_start] {
    if (!after_start) return;
    const std::function<void()> once = std::exchange(after_start, nullptr);
    once();
  };

  while (flag->load()) {
    for (const model::Action& action : actions) {
      if (!flag->load()) break;
      if (action.type == "keyDown" && action.vk) {
        send_key(input, *action.vk, Press::Down);
        add_once(held_keys, *action.vk);
      } else if (action.type == "keyUp" && action.vk) {
        send_key(input, *action.vk, Press::Up);
        remove_all(held_keys, *action.vk);
      } else if (action.type == "mouseDown" && action.button) {
        send_mouse_button(input, *action.button, Press::Down);
        add_once(held_buttons, *action.button);
      } else if (action.type == "mouseUp" && action.button) {
        send_mouse_button(input, *action.button, Press::Up);
        remove_all(held_buttons, *action.button);
      } else if (action.type == "delay" && action.ms) {
        first_done();
        precise_wait(clock, *action.ms, flag.get());
      }
    }
    first_done();
    if (pause_after_pass) precise_wait(clock, 1, flag.get());
  }

  first_done();
  // Nothing this player pressed may stay down once it stops: keys first, then buttons.
  for (const std::uint32_t vk : held_keys) send_key(input, vk, Press::Up);
  for (const std::uint32_t button : held_buttons) send_mouse_button(input, button, Press::Up);
}

}  // namespace qm::engine
