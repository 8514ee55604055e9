#pragma once
// The records of a macro and of the user's settings. Plain values: every holder owns its copy.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::model {

struct Trigger {
  std::string kind;  // "key" or "mouse"; any other text never matches
  std::uint32_t code = 0;
  bool operator==(const Trigger&) const = default;
};

struct Action {
  std::string type;  // "keyDown", "keyUp", "mouseDown", "mouseUp", "delay"; other texts do nothing
  std::optional<std::uint32_t> vk;
  std::optional<std::uint32_t> button;
  std::optional<std::uint32_t> ms;
  bool operator==(const Action&) const = default;
};

struct MacroDef {
  std::string id;
  std::string name;
  std::optional<Trigger> trigger;
  std::string mode;  // "toggle"; any other text runs the macro while the trigger is held
  std::vector<Action> actions;
  bool operator==(const MacroDef&) const = default;
};

struct AppSettings {
  bool snapTap = false;
  bool operator==(const AppSettings&) const = default;
};

using MacroList = std::vector<MacroDef>;

}  // namespace qm::model
