#include <charconv>
#include <cstring>
#include <string>

#include "model/macro_json.hpp"

namespace qm::model {
namespace {

// The fixed text between the values of the records, for one layout, with the list written where
// `depth` objects and arrays are open. Lists are written a run of fixed text, a value, a run, and so
// on: the same rules as JsonTextWriter's tokens, formed once per list instead of once per token.
struct Joints {
  Joints(JsonLayout layout, std::size_t depth) : pretty_(layout == JsonLayout::pretty) {
    const std::size_t macro = depth + 1, member = depth + 2, step = depth + 3, step_member = depth + 4;
    first_macro = joint("[", macro);
    next_macro = joint(",", macro);
    list_close = joint("", depth, {}, "]");
    id = joint("{", member, "id");
    name = joint(",", member, "name");
    trigger = joint(",", member, "trigger");
    kind = joint("{", step, "kind");
    code = joint(",", step, "code");
    trigger_close = joint("", member, {}, "}");
    mode = joint(",", member, "mode");
    actions = joint(",", member, "actions");
    first_action = joint("[", step);
    next_action = joint(",", step);
    actions_close = joint("", member, {}, "]");
    type = joint("{", step_member, "type");
    vk = joint(",", step_member, "vk");
    button = joint(",", step_member, "button");
    ms = joint(",", step_member, "ms");
    action_close = joint("", step, {}, "}");
    macro_close = joint("", macro, {}, "}");
    // The longest a macro's and a step's fixed text and numbers can be; texts come on top.
    for (const std::string* fixed : {&next_macro, &id, &name, &trigger, &kind, &code, &trigger_close, &mode, &actions,
                                     &first_action, &actions_close, &macro_close})
      macro_fixed += fixed->size();
    macro_fixed += kLongestNumber;
    for (const std::string* fixed : {&next_action, &type, &vk, &button, &ms, &action_close}) action_fixed += fixed->size();
    action_fixed += 3 * kLongestNumber;
  }
  // `before`, the line break and indent of `level` when pretty, the key if any, then `after`.
  std::string joint(std::string_view before, std::size_t level, std::string_view key = {},
                    std::string_view after = {}) const {
    std::string text(before);
    if (pretty_) text.append(1, '\n').append(2 * level, ' ');
    if (!key.empty()) text.append(1, '"').append(key).append(pretty_ ? "\": " : "\":");
    text.append(after);
    return text;
  }
  bool pretty_;
  std::string first_macro, next_macro, list_close;
  std::string id, name, trigger, kind, code, trigger_close, mode, actions;
  std::string first_action, next_action, actions_close;
  std::string type, vk, button, ms, action_close, macro_close;
  std::size_t macro_fixed = 0, action_fixed = 0;
  static constexpr std::size_t kLongestNumber = 20;
};

constexpr std::string_view kEmpty = "[]";
constexpr std::string_view kNull = "null";

// Counts what a JsonTextWriter would be given, so the text's room is known before it is written.
// Exact, or (much quicker) as if no text needed an escape, which is the exact length nearly always.
template <bool Exact>
struct TextSize {
  std::size_t bytes = 0;
  void raw(std::string_view text) { bytes += text.size(); }
  void raw_string(std::string_view text) { bytes += Exact ? json_string_size(text) : text.size() + 2; }
  void raw_number(std::uint64_t value) { bytes += decimal_digits(value); }
};

// Records are always written as objects with every member, absent ones as null. The one walk
// serves both measuring (TextSize) and writing (JsonTextWriter), so the two cannot disagree.
template <typename Out>
void write_number(Out& out, const std::optional<std::uint32_t>& number) {
  if (number) {
    out.raw_number(*number);
  } else {
    out.raw(kNull);
  }
}

template <typename Out>
void write_action(Out& out, const Joints& joints, const Action& action) {
  out.raw(joints.type);
  out.raw_string(action.type);
  out.raw(joints.vk);
  write_number(out, action.vk);
  out.raw(joints.button);
  write_number(out, action.button);
  out.raw(joints.ms);
  write_number(out, action.ms);
  out.raw(joints.action_close);
}

template <typename Out>
void write_macro(Out& out, const Joints& joints, const MacroDef& macro) {
  out.raw(joints.id);
  out.raw_string(macro.id);
  out.raw(joints.name);
  out.raw_string(macro.name);
  out.raw(joints.trigger);
  if (macro.trigger) {
    out.raw(joints.kind);
    out.raw_string(macro.trigger->kind);
    out.raw(joints.code);
    out.raw_number(macro.trigger->code);
    out.raw(joints.trigger_close);
  } else {
    out.raw(kNull);
  }
  out.raw(joints.mode);
  out.raw_string(macro.mode);
  out.raw(joints.actions);
  if (macro.actions.empty()) {
    out.raw(kEmpty);
  } else {
    const std::string* joint = &joints.first_action;
    for (const Action& action : macro.actions) {
      out.raw(*joint);
      joint = &joints.next_action;
      write_action(out, joints, action);
    }
    out.raw(joints.actions_close);
  }
  out.raw(joints.macro_close);
}

template <typename Out>
void write_list(Out& out, const Joints& joints, const MacroList& list) {
  if (list.empty()) return out.raw(kEmpty);
  const std::string* joint = &joints.first_macro;
  for (const MacroDef& macro : list) {
    out.raw(*joint);
    joint = &joints.next_macro;
    write_macro(out, joints, macro);
  }
  out.raw(joints.list_close);
}

// Writes at a place with room enough, without a check per token.
struct Cursor {
  char* at;
  void raw(std::string_view text) {
    // Runs are short: two overlapping copies of a fixed size beat a call to memcpy.
    const std::size_t n = text.size();
    const char* from = text.data();
    if (n >= 16 && n <= 32) {
      std::memcpy(at, from, 16);
      std::memcpy(at + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n < 16) {
      std::memcpy(at, from, 8);
      std::memcpy(at + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(at, from, 4);
      std::memcpy(at + n - 4, from + n - 4, 4);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) at[i] = from[i];
    } else {
      std::memcpy(at, from, n);
    }
    at += n;
  }
  void raw_string(std::string_view text) { at = write_json_string(at, text); }
  void raw_number(std::uint64_t value) { at = std::to_chars(at, at + Joints::kLongestNumber, value).ptr; }
};

// The most a macro's text can take, its joint before it included.
std::size_t longest_text(const Joints& joints, const MacroDef& macro) {
  std::size_t bound = joints.macro_fixed + json_string_bound(macro.id.size()) + json_string_bound(macro.name.size()) +
                      json_string_bound(macro.mode.size());
  if (macro.trigger) bound += json_string_bound(macro.trigger->kind.size());
  for (const Action& action : macro.actions) bound += joints.action_fixed + json_string_bound(action.type.size());
  return bound;
}

// One room per macro: its longest length while the room lasts, its exact length near the end (the
// writer was given the exact length of the whole text and must not be made to grow).
void write_list(JsonTextWriter& out, const Joints& joints, const MacroList& list) {
  if (list.empty()) return out.raw(kEmpty);
  const std::string* joint = &joints.first_macro;
  for (const MacroDef& macro : list) {
    std::size_t room = longest_text(joints, macro);
    if (room > out.room_left()) {
      TextSize<true> exact;
      exact.raw(*joint);
      write_macro(exact, joints, macro);
      room = exact.bytes;
    }
    Cursor cursor{out.room(room)};
    cursor.raw(*joint);
    joint = &joints.next_macro;
    write_macro(cursor, joints, macro);
    out.commit(cursor.at);
  }
  out.raw(joints.list_close);
}

}  // namespace

std::size_t macro_list_text_room(const MacroList& list, JsonLayout layout, std::size_t depth) {
  TextSize<false> size;
  write_list(size, Joints(layout, depth), list);
  return size.bytes;
}

void write_macro_list(JsonTextWriter& out, const MacroList& list) {
  out.begin_raw_value();
  write_list(out, Joints(out.layout(), out.depth()), list);
}

void write_settings(JsonTextWriter& out, const AppSettings& settings) {
  out.begin_object();
  out.key("snapTap");
  out.boolean(settings.snapTap);
  out.end_object();
}

namespace {

std::string encode_list(const MacroList& list, JsonLayout layout) {
  // Measured first: the text is written once into memory of its length, and moved only when some
  // text in it needs escapes.
  JsonTextWriter out(layout, macro_list_text_room(list, layout));
  write_macro_list(out, list);
  return out.take();
}

}  // namespace

std::string encode_macro_list_pretty(const MacroList& list) { return encode_list(list, JsonLayout::pretty); }
std::string encode_macro_list_compact(const MacroList& list) { return encode_list(list, JsonLayout::compact); }
std::string encode_settings_pretty(const AppSettings& settings) {
  JsonTextWriter out(JsonLayout::pretty, 32);
  write_settings(out, settings);
  return out.take();
}

}  // namespace qm::model
