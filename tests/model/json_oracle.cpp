#include "json_oracle.hpp"

namespace qm::model::oracle {
namespace {

nlohmann::ordered_json number_or_null(const std::optional<std::uint32_t>& number) {
  return number ? nlohmann::ordered_json(*number) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const MacroDef& macro) {
  nlohmann::ordered_json actions = nlohmann::ordered_json::array();
  for (const Action& action : macro.actions) {
    nlohmann::ordered_json step = nlohmann::ordered_json::object();
    step["type"] = action.type;
    step["vk"] = number_or_null(action.vk);
    step["button"] = number_or_null(action.button);
    step["ms"] = number_or_null(action.ms);
    actions.push_back(std::move(step));
  }
  nlohmann::ordered_json trigger = nullptr;
  if (macro.trigger) {
    trigger = nlohmann::ordered_json::object();
    trigger["kind"] = macro.trigger->kind;
    trigger["code"] = macro.trigger->code;
  }
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["id"] = macro.id;
  object["name"] = macro.name;
  object["trigger"] = std::move(trigger);
  object["mode"] = macro.mode;
  object["actions"] = std::move(actions);
  return object;
}

nlohmann::ordered_json to_json(const MacroList& list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const MacroDef& macro : list) array.push_back(to_json(macro));
  return array;
}

nlohmann::ordered_json to_json(const AppSettings& settings) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["snapTap"] = settings.snapTap;
  return object;
}

// Invalid UTF-8 is replaced rather than thrown on: encoding must not fail.
std::string encode_compact(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string encode_pretty(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace qm::model::oracle
