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

// A rough size so that the text is seldom moved while it grows.
std::size_t estimated_size(const MacroList& list) {
  std::size_t estimate = 16;
  for (const MacroDef& macro : list) estimate += 160 + 100 * macro.actions.size();
  return estimate;
}

}  // namespace

void write_macro_list(JsonTextWriter& out, const MacroList& list) {
  out.begin_array();
  for (const MacroDef& macro : list) write(out, macro);
  out.end_array();
}

void write_settings(JsonTextWriter& out, const AppSettings& settings) {
  out.begin_object();
  out.key("snapTap");
  out.boolean(settings.snapTap);
  out.end_object();
}

namespace {

std::string encode_list(const MacroList& list, JsonLayout layout) {
  JsonTextWriter out(layout, estimated_size(list));
  write_macro_list(out, list);
  return out.take();
}

std::string encode_settings(const AppSettings& settings, JsonLayout layout) {
  JsonTextWriter out(layout, 32);
  write_settings(out, settings);
  return out.take();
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

}  // namespace qm::model
