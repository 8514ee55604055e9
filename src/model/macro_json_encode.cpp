#include "model/macro_json.hpp"

namespace qm::model {
namespace {

void write_number(JsonTextWriter& out, const std::optional<std::uint32_t>& number) {
  if (number) {
    out.number(*number);
  } else {
    out.null();
  }
}

void write(JsonTextWriter& out, const Action& action) {
  out.begin_object();
  out.key("type");
  out.string(action.type);
  out.key("vk");
  write_number(out, action.vk);
  out.key("button");
  write_number(out, action.button);
  out.key("ms");
  write_number(out, action.ms);
  out.end_object();
}

void write(JsonTextWriter& out, const MacroDef& macro) {
  out.begin_object();
  out.key("id");
  out.string(macro.id);
  out.key("name");
  out.string(macro.name);
  out.key("trigger");
  if (macro.trigger) {
    out.begin_object();
    out.key("kind");
    out.string(macro.trigger->kind);
    out.key("code");
    out.number(macro.trigger->code);
    out.end_object();
  } else {
    out.null();
  }
  out.key("mode");
  out.string(macro.mode);
  out.key("actions");
  out.begin_array();
  for (const Action& action : macro.actions) write(out, action);
  out.end_array();
  out.end_object();
}

std::string encode_list(const MacroList& list, JsonLayout layout) {
  // A rough size so that the text is seldom moved while it grows.
  std::size_t estimate = 16;
  for (const MacroDef& macro : list) estimate += 160 + 100 * macro.actions.size();
  JsonTextWriter out(layout, estimate);
  out.begin_array();
  for (const MacroDef& macro : list) write(out, macro);
  out.end_array();
  return out.take();
}

std::string encode_settings(const AppSettings& settings, JsonLayout layout) {
  JsonTextWriter out(layout, 32);
  out.begin_object();
  out.key("snapTap");
  out.boolean(settings.snapTap);
  out.end_object();
  return out.take();
}

nlohmann::ordered_json number_or_null(const std::optional<std::uint32_t>& number) {
  return number ? nlohmann::ordered_json(*number) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string encode_macro_list_pretty(const MacroList& list) { return encode_list(list, JsonLayout::pretty); }
std::string encode_macro_list_compact(const MacroList& list) { return encode_list(list, JsonLayout::compact); }
std::string encode_settings_pretty(const AppSettings& settings) {
  return encode_settings(settings, JsonLayout::pretty);
}
std::string encode_settings_compact(const AppSettings& settings) {
  return encode_settings(settings, JsonLayout::compact);
}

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

}  // namespace qm::model
