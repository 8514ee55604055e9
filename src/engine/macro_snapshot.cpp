#include "engine/macro_snapshot.hpp"

#include <algorithm>
#include <optional>

#include "engine/player.hpp"

namespace qm::engine {

namespace {

std::optional<TriggerKind> kind_of(const model::Trigger& trigger) {
  if (trigger.kind == "key") return TriggerKind::Key;
  if (trigger.kind == "mouse") return TriggerKind::Mouse;
  return std::nullopt;
}

}  // namespace

MacroSnapshot::MacroSnapshot(model::MacroList list) : macros_(std::move(list)) {
  struct Keyed {
    std::uint64_t key;
    Match match;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(macros_.size());
  for (std::size_t i = 0; i < macros_.size(); ++i) {
    const model::MacroDef& macro = macros_[i];
    if (!macro.trigger) continue;
    const auto kind = kind_of(*macro.trigger);
    if (!kind) continue;
    keyed.push_back({key_of(*kind, macro.trigger->code),
                     {static_cast<std::uint32_t>(i), macro.mode == "toggle", pauses_after_pass(macro.actions)}});
  }
  // Stable, so that the macros of one trigger keep their list order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  matches_.reserve(keyed.size());
  ranges_.reserve(keyed.size());
  for (const Keyed& k : keyed) {
    auto [range, added] = ranges_.try_emplace(k.key, Range{static_cast<std::uint32_t>(matches_.size()), 0});
    ++range->second.count;
    matches_.push_back(k.match);
  }
}

}  // namespace qm::engine
