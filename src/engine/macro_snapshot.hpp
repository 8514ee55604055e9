#pragma once
// The macro list as the engine holds it: immutable once built, with an index from each trigger to
// the macros it matches. The index is built once, when the list is handed to the engine, so that
// matching an input event costs the same whether the list holds ten macros or ten thousand.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "model/macro_model.hpp"

namespace qm::engine {

enum class TriggerKind : std::uint8_t { Key, Mouse };

class MacroSnapshot {
 public:
  // One macro that a trigger matches, with what the dispatcher and the player decide by.
  struct Match {
    std::uint32_t position;  // in the list
    bool toggle;             // the mode is exactly "toggle"; every other text is hold
    bool pause_after_pass;
  };

  explicit MacroSnapshot(model::MacroList list);

  const model::MacroList& macros() const { return macros_; }

  // The macros whose trigger has exactly this kind and code, in list order. A trigger whose kind
  // is neither "key" nor "mouse" (in any other spelling or case) matches nothing.
  std::span<const Match> matching(TriggerKind kind, std::uint32_t code) const {
    const auto found = ranges_.find(key_of(kind, code));
    if (found == ranges_.end()) return {};
    return std::span<const Match>(matches_).subspan(found->second.first, found->second.count);
  }

 private:
  struct Range {
    std::uint32_t first;
    std::uint32_t count;
  };
  static std::uint64_t key_of(TriggerKind kind, std::uint32_t code) {
    return (static_cast<std::uint64_t>(kind) << 32) | code;
  }

  model::MacroList macros_;
  std::vector<Match> matches_;  // grouped by trigger, each group in list order
  std::unordered_map<std::uint64_t, Range> ranges_;
};

}  // namespace qm::engine
