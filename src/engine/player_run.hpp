#pragma once
// One start of a macro, as the running-macro map, the player and the announcer share it.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace qm::engine {

struct PlayerRun {
  PlayerRun(std::shared_ptr<const void> id_holder, std::string_view macro_id) : holder(std::move(id_holder)), id(macro_id) {}

  // True while the player should play; its RunFlag points here.
  std::atomic<bool> run{true};
  // What the id lives in, held as long as the run: for a start, the macro list (which also holds
  // the player's actions), so that no copy of the id is made.
  const std::shared_ptr<const void> holder;
  const std::string_view id;
};

// A run that holds a copy of its id, for a macro not taken from a list.
inline std::shared_ptr<PlayerRun> make_player_run(std::string id) {
  auto text = std::make_shared<const std::string>(std::move(id));
  return std::make_shared<PlayerRun>(text, *text);
}

}  // namespace qm::engine
