#include "model/record_reader.hpp"

#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace qm::model {
namespace {

constexpr std::uint8_t kSkippedMember = 0xFF;

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

struct RecordReader::Shape {
  std::string_view noun;
  std::uint8_t count;
  std::uint8_t required;  // one bit per field
  std::array<std::string_view, 5> names;
};

RecordReader::RecordReader(MacroList& out) : root_slot_(Slot::macro_list), root_target_(&out) {
  frames_.reserve(6);
}

RecordReader::RecordReader(AppSettings& out) : root_slot_(Slot::settings), root_target_(&out) {
  frames_.reserve(6);
}

const RecordReader::Shape* RecordReader::shape_of(Record record) {
  // Fields in declared order; the array form follows the same order.
  static constexpr Shape kMacroShape{"a macro", 5, 0b11011, {"id", "name", "trigger", "mode", "actions"}};
  static constexpr Shape kTriggerShape{"a trigger", 2, 0b11, {"kind", "code"}};
  static constexpr Shape kActionShape{"an action", 4, 0b0001, {"type", "vk", "button", "ms"}};
  static constexpr Shape kSettingsShape{"the settings", 1, 0b1, {"snapTap"}};
  switch (record) {
    case Record::macro: return &kMacroShape;
    case Record::trigger: return &kTriggerShape;
    case Record::action: return &kActionShape;
    case Record::settings: return &kSettingsShape;
    default: return nullptr;
  }
}

RecordReader::Slot RecordReader::slot_of(Record record, std::uint8_t field) {
  switch (record) {
    case Record::macro: {
      static constexpr std::array<Slot, 5> slots{Slot::text, Slot::text, Slot::optional_trigger,
                                                 Slot::text, Slot::actions};
      return slots[field];
    }
    case Record::trigger: return field == 0 ? Slot::text : Slot::number;
    case Record::action: return field == 0 ? Slot::text : Slot::optional_number;
    case Record::settings: return Slot::flag;
    default: return Slot::none;
  }
}

RecordReader::Slot RecordReader::expected() const {
  if (frames_.empty()) return complete_ ? Slot::none : root_slot_;
  const Frame& top = frames_.back();
  switch (top.record) {
    case Record::list: return Slot::macro;
    case Record::actions: return Slot::action;
    default: break;
  }
  if (!top.array_form) return top.field == kSkippedMember ? Slot::skip : slot_of(top.record, top.field);
  if (top.field >= shape_of(top.record)->count) return Slot::none;
  return slot_of(top.record, top.field);
}

bool RecordReader::next_value_skipped() const {
  return skip_depth_ == 0 && expected() == Slot::skip;
}

bool RecordReader::take_slot(Slot& slot) {
  slot = expected();
  if (slot != Slot::none) return true;
  const Frame& top = frames_.back();
  const Shape& shape = *shape_of(top.record);
  return fail("wrong number of elements for " + std::string(shape.noun) + ": expected " +
              std::to_string(shape.count) + ", found more");
}

void RecordReader::value_done() {
  if (frames_.empty()) {
    complete_ = true;
    return;
  }
  Frame& top = frames_.back();
  if (top.array_form && shape_of(top.record) != nullptr) ++top.field;
}

bool RecordReader::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

std::string RecordReader::place() const {
  if (frames_.empty()) return "";
  const Frame& top = frames_.back();
  switch (top.record) {
    case Record::list: return " in the macro list";
    case Record::actions: return " in \"actions\" of a macro";
    default: break;
  }
  const Shape& shape = *shape_of(top.record);
  return " for \"" + std::string(shape.names[top.field]) + "\" of " + std::string(shape.noun);
}

bool RecordReader::wrong_type(Slot slot, const char* found) {
  const char* wanted = "";
  switch (slot) {
    case Slot::text: wanted = "a string"; break;
    case Slot::number: wanted = "an unsigned 32-bit integer"; break;
    case Slot::optional_number: wanted = "an unsigned 32-bit integer or null"; break;
    case Slot::flag: wanted = "true or false"; break;
    case Slot::optional_trigger: wanted = "null or a trigger (an object or an array)"; break;
    case Slot::actions: wanted = "an array of actions"; break;
    case Slot::action: wanted = "an action (an object or an array)"; break;
    case Slot::macro: wanted = "a macro (an object or an array)"; break;
    case Slot::macro_list: wanted = "an array of macros"; break;
    case Slot::settings: wanted = "the settings (an object or an array)"; break;
    case Slot::skip:
    case Slot::none: break;
  }
  return fail("invalid type" + place() + ": expected " + wanted + ", found " + found);
}

bool RecordReader::wrong_number(const std::string& written, bool digits_only) {
  if (digits_only)
    return fail("number " + written + " out of range" + place() + ": expected at most 4294967295");
  return fail("invalid number " + written + place() +
              ": expected an unsigned integer without sign, fraction or exponent");
}

std::string* RecordReader::text_field() {
  Frame& top = frames_.back();
  switch (top.record) {
    case Record::macro: {
      auto* macro = static_cast<MacroDef*>(top.target);
      return top.field == 0 ? &macro->id : top.field == 1 ? &macro->name : &macro->mode;
    }
    case Record::trigger: return &static_cast<Trigger*>(top.target)->kind;
    case Record::action: return &static_cast<Action*>(top.target)->type;
    default: return nullptr;
  }
}

bool RecordReader::store_number(std::uint32_t value) {
  Frame& top = frames_.back();
  if (top.record == Record::trigger) {
    static_cast<Trigger*>(top.target)->code = value;
  } else {
    auto* action = static_cast<Action*>(top.target);
    (top.field == 1 ? action->vk : top.field == 2 ? action->button : action->ms) = value;
  }
  value_done();
  return true;
}

bool RecordReader::null() {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  switch (slot) {
    case Slot::skip:
    case Slot::optional_number:  // absent, which a fresh record already is
    case Slot::optional_trigger:
      value_done();
      return true;
    default: return wrong_type(slot, "null");
  }
}

bool RecordReader::boolean(bool value) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot == Slot::flag) {
    static_cast<AppSettings*>(frames_.back().target)->snapTap = value;
  } else if (slot != Slot::skip) {
    return wrong_type(slot, value ? "true" : "false");
  }
  value_done();
  return true;
}

bool RecordReader::read_number_unsigned(std::uint64_t value) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot == Slot::number || slot == Slot::optional_number) {
    if (value > std::numeric_limits<std::uint32_t>::max())
      return wrong_number(std::to_string(value), true);
    return store_number(static_cast<std::uint32_t>(value));
  }
  if (slot != Slot::skip) return wrong_type(slot, "a number");
  value_done();
  return true;
}

bool RecordReader::read_number_integer(std::int64_t value) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  // The parser reports every number written with a minus sign this way ("-0" too).
  if (slot == Slot::number || slot == Slot::optional_number)
    return wrong_number(value == 0 ? "-0" : std::to_string(value), false);
  if (slot != Slot::skip) return wrong_type(slot, "a number");
  value_done();
  return true;
}

bool RecordReader::read_number_float(double /*value*/, const std::string& text) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  // Digits alone arrive here only when they overflow 64 bits.
  if (slot == Slot::number || slot == Slot::optional_number) return wrong_number(text, all_digits(text));
  if (slot != Slot::skip) return wrong_type(slot, "a number");
  value_done();
  return true;
}

// The parser has read one byte past a number when it reports it; the text decoder corrects the
// position of a rejection found there.
bool RecordReader::number_unsigned(std::uint64_t value) {
  error_at_number_ = !read_number_unsigned(value);
  return !error_at_number_;
}

bool RecordReader::number_integer(std::int64_t value) {
  error_at_number_ = !read_number_integer(value);
  return !error_at_number_;
}

bool RecordReader::number_float(double value, const std::string& text) {
  error_at_number_ = !read_number_float(value, text);
  return !error_at_number_;
}

bool RecordReader::string(std::string& value) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot == Slot::text) {
    *text_field() = std::move(value);
  } else if (slot != Slot::skip) {
    return wrong_type(slot, "a string");
  }
  value_done();
  return true;
}

bool RecordReader::binary(nlohmann::json::binary_t& /*value*/) { return reject_value("binary data"); }

bool RecordReader::reject_value(const char* found) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot != Slot::skip) return wrong_type(slot, found);
  value_done();
  return true;
}

bool RecordReader::open(bool array_form) {
  if (skip_depth_ > 0) {
    ++skip_depth_;
    return true;
  }
  Slot slot;
  if (!take_slot(slot)) return false;
  const char* found = array_form ? "an array" : "an object";
  Record record{};
  void* target = nullptr;
  switch (slot) {
    case Slot::skip:
      skip_depth_ = 1;
      return true;
    case Slot::macro_list:
      if (!array_form) return wrong_type(slot, found);
      record = Record::list;
      target = root_target_;
      break;
    case Slot::settings:
      record = Record::settings;
      target = root_target_;
      break;
    case Slot::macro: {
      auto* list = static_cast<MacroList*>(frames_.back().target);
      record = Record::macro;
      target = &list->emplace_back();
      break;
    }
    case Slot::optional_trigger:
      record = Record::trigger;
      target = &static_cast<MacroDef*>(frames_.back().target)->trigger.emplace();
      break;
    case Slot::actions:
      if (!array_form) return wrong_type(slot, found);
      record = Record::actions;
      target = &static_cast<MacroDef*>(frames_.back().target)->actions;
      break;
    case Slot::action: {
      auto* actions = static_cast<std::vector<Action>*>(frames_.back().target);
      record = Record::action;
      target = &actions->emplace_back();
      break;
    }
    default: return wrong_type(slot, found);
  }
  Frame& frame = frames_.emplace_back();
  frame.record = record;
  frame.array_form = array_form;
  frame.target = target;
  return true;
}

bool RecordReader::close() {
  if (skip_depth_ > 0) {
    if (--skip_depth_ == 0) value_done();
    return true;
  }
  const Frame& top = frames_.back();
  if (const Shape* shape = shape_of(top.record)) {
    if (top.array_form && top.field < shape->count) {
      return fail("wrong number of elements for " + std::string(shape->noun) + ": expected " +
                  std::to_string(shape->count) + ", found " + std::to_string(top.field));
    }
    if (!top.array_form) {
      for (std::uint8_t field = 0; field < shape->count; ++field) {
        if ((shape->required >> field & 1) != 0 && (top.seen >> field & 1) == 0) {
          return fail("missing member \"" + std::string(shape->names[field]) + "\" of " +
                      std::string(shape->noun));
        }
      }
    }
  }
  frames_.pop_back();
  value_done();
  return true;
}

bool RecordReader::start_object(std::size_t /*size*/) { return open(false); }
bool RecordReader::start_array(std::size_t /*size*/) { return open(true); }
bool RecordReader::end_object() { return close(); }
bool RecordReader::end_array() { return close(); }

bool RecordReader::key(std::string& name) {
  if (skip_depth_ > 0) return true;
  Frame& top = frames_.back();
  const Shape& shape = *shape_of(top.record);
  for (std::uint8_t field = 0; field < shape.count; ++field) {
    if (shape.names[field] != name) continue;
    if ((top.seen >> field & 1) != 0)
      return fail("repeated member \"" + name + "\" of " + std::string(shape.noun));
    top.seen |= static_cast<std::uint8_t>(1U << field);
    top.field = field;
    return true;
  }
  // A set, so that an object stuffed with other keys is still read in linear time.
  if (!top.other_keys.insert(name).second)
    return fail("repeated member \"" + name + "\" of " + std::string(shape.noun));
  top.field = kSkippedMember;
  return true;
}

bool RecordReader::parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                               const nlohmann::detail::exception& error) {
  // Drop the library's "[json.exception.parse_error.101] " tag; the rest names the problem and
  // where it is.
  std::string_view message = error.what();
  if (!message.empty() && message.front() == '[') {
    if (const auto end = message.find("] "); end != std::string_view::npos) message.remove_prefix(end + 2);
  }
  syntax_error_ = true;
  return fail(std::string(message));
}

}  // namespace qm::model
