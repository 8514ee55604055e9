#pragma once
// Each record's fields, once, in declared order: the JSON reader walks these descriptions (the
// object form by key, the array form by position, which members are required, what each value
// takes), so a new field of a record is one line here. A field whose type is std::optional may be
// absent or null; every other field is required.
//
// Field types the reader knows: std::string, std::uint32_t, bool, std::optional<std::uint32_t>,
// std::optional<R> and std::vector<R> for a record R described here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/macro_model.hpp"

namespace qm::model::fields {

template <typename Record, typename Value>
struct Field {
  using value_type = Value;
  std::string_view name;
  Value Record::*member;
};

template <typename Record, typename Value>
constexpr Field<Record, Value> field(std::string_view name, Value Record::*member) {
  return {name, member};
}

// noun: how messages name one record; plural: how they name a list of them.
template <typename Record>
struct Describe;

template <>
struct Describe<Trigger> {
  static constexpr std::string_view noun = "a trigger";
  static constexpr std::string_view plural = "triggers";
  static constexpr auto fields = std::tuple{
      field("kind", &Trigger::kind),
      field("code", &Trigger::code),
  };
};

template <>
struct Describe<Action> {
  static constexpr std::string_view noun = "an action";
  static constexpr std::string_view plural = "actions";
  static constexpr auto fields = std::tuple{
      field("type", &Action::type),
      field("vk", &Action::vk),
      field("button", &Action::button),
      field("ms", &Action::ms),
  };
};

template <>
struct Describe<MacroDef> {
  static constexpr std::string_view noun = "a macro";
  static constexpr std::string_view plural = "macros";
  static constexpr auto fields = std::tuple{
      field("id", &MacroDef::id),
      field("name", &MacroDef::name),
      field("trigger", &MacroDef::trigger),
      field("mode", &MacroDef::mode),
      field("actions", &MacroDef::actions),
  };
};

template <>
struct Describe<AppSettings> {
  static constexpr std::string_view noun = "the settings";
  static constexpr std::string_view plural = "settings";
  static constexpr auto fields = std::tuple{
      field("snapTap", &AppSettings::snapTap),
  };
};

}  // namespace qm::model::fields
