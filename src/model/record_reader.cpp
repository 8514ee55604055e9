#include "model/record_reader.hpp"

#include <array>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

#include "model/record_table.hpp"

namespace qm::model {

namespace {

using detail::RecordTable;
using Kind = RecordReader::Kind;

constexpr std::uint8_t kSkipped = 0xFF;

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

RecordReader::RecordReader(MacroList& out)
    : root_slot_{Kind::list, false, detail::table_of<MacroDef>()}, root_place_(&out), root_name_("the macro list") {
  frames_.reserve(6);
}

RecordReader::RecordReader(AppSettings& out)
    : root_slot_{Kind::record, false, detail::table_of<AppSettings>()}, root_place_(&out) {
  frames_.reserve(6);
}

RecordReader::Slot RecordReader::expected() const {
  if (frames_.empty()) return complete_ ? Slot{} : root_slot_;
  const Frame& top = frames_.back();
  if (top.list) return Slot{Kind::record, false, top.table};
  if (!top.array_form) return top.field == kSkipped ? Slot{Kind::skip} : top.table->slots[top.field];
  if (top.field >= top.table->count) return Slot{};
  return top.table->slots[top.field];
}

bool RecordReader::take_slot(Slot& slot) {
  slot = expected();
  if (slot.kind != Kind::none) return true;
  const RecordTable& table = *frames_.back().table;
  return fail("wrong number of elements for " + std::string(table.noun) + ": expected " +
              std::to_string(table.count) + ", found more");
}

void RecordReader::value_done() {
  if (frames_.empty()) {
    complete_ = true;
    return;
  }
  Frame& top = frames_.back();
  if (top.array_form && !top.list) ++top.field;
}

bool RecordReader::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

std::string RecordReader::place() const {
  if (frames_.empty()) return "";
  const Frame& top = frames_.back();
  if (top.list) {
    if (frames_.size() == 1) return " in " + std::string(root_name_);
    const Frame& owner = frames_[frames_.size() - 2];
    return " in \"" + std::string(owner.table->names[owner.field]) + "\" of " + std::string(owner.table->noun);
  }
  return " for \"" + std::string(top.table->names[top.field]) + "\" of " + std::string(top.table->noun);
}

bool RecordReader::wrong_type(const Slot& slot, const char* found) {
  std::string wanted;
  switch (slot.kind) {
    case Kind::text: wanted = "a string"; break;
    case Kind::number: wanted = slot.nullable ? "an unsigned 32-bit integer or null" : "an unsigned 32-bit integer"; break;
    case Kind::flag: wanted = "true or false"; break;
    case Kind::record:
      wanted = std::string(slot.nullable ? "null or " : "") + std::string(slot.record->noun) + " (an object or an array)";
      break;
    case Kind::list: wanted = "an array of " + std::string(slot.record->plural); break;
    case Kind::skip:
    case Kind::none: break;
  }
  return fail("invalid type" + place() + ": expected " + wanted + ", found " + found);
}

bool RecordReader::wrong_number(const std::string& written, bool digits_only) {
  if (digits_only)
    return fail("number " + written + " out of range" + place() + ": expected at most 4294967295");
  return fail("invalid number " + written + place() +
              ": expected an unsigned integer without sign, fraction or exponent");
}

// A value that fills no field: fine where a member is skipped, a wrong type anywhere else.
bool RecordReader::scalar_elsewhere(const Slot& slot, const char* found) {
  if (slot.kind != Kind::skip) return wrong_type(slot, found);
  value_done();
  return true;
}

bool RecordReader::null() {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  // Null is absent, which a fresh record already is.
  if (!slot.nullable) return scalar_elsewhere(slot, "null");
  value_done();
  return true;
}

bool RecordReader::boolean(bool value) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot.kind != Kind::flag) return scalar_elsewhere(slot, value ? "true" : "false");
  Frame& top = frames_.back();
  top.table->put_flag(top.place, top.field, value);
  value_done();
  return true;
}

bool RecordReader::read_number_unsigned(std::uint64_t value) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot.kind != Kind::number) return scalar_elsewhere(slot, "a number");
  if (value > std::numeric_limits<std::uint32_t>::max()) return wrong_number(std::to_string(value), true);
  Frame& top = frames_.back();
  top.table->put_number(top.place, top.field, static_cast<std::uint32_t>(value));
  value_done();
  return true;
}

bool RecordReader::read_number_integer(std::int64_t value) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot.kind != Kind::number) return scalar_elsewhere(slot, "a number");
  // The parser reports every number written with a minus sign this way ("-0" too).
  return wrong_number(value == 0 ? "-0" : std::to_string(value), false);
}

bool RecordReader::read_number_float(const std::string& text) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot.kind != Kind::number) return scalar_elsewhere(slot, "a number");
  // Digits alone arrive here only when they overflow 64 bits.
  return wrong_number(text, all_digits(text));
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

bool RecordReader::number_float(double /*value*/, const std::string& text) {
  error_at_number_ = !read_number_float(text);
  return !error_at_number_;
}

bool RecordReader::string(std::string& value) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot.kind != Kind::text) return scalar_elsewhere(slot, "a string");
  Frame& top = frames_.back();
  top.table->put_text(top.place, top.field, value);
  value_done();
  return true;
}

bool RecordReader::binary(nlohmann::json::binary_t& /*value*/) {
  if (skip_depth_ > 0) return true;
  Slot slot;
  if (!take_slot(slot)) return false;
  return scalar_elsewhere(slot, "binary data");
}

bool RecordReader::open(bool array_form) {
  if (skip_depth_ > 0) {
    ++skip_depth_;
    return true;
  }
  Slot slot;
  if (!take_slot(slot)) return false;
  if (slot.kind == Kind::skip) {
    skip_depth_ = 1;
    return true;
  }
  const char* found = array_form ? "an array" : "an object";
  const bool list = slot.kind == Kind::list;
  if (!list && slot.kind != Kind::record) return wrong_type(slot, found);
  if (list && !array_form) return wrong_type(slot, found);
  void* place = root_place_;
  if (!frames_.empty()) {
    const Frame& top = frames_.back();
    place = top.list ? top.table->append(top.place) : top.table->open_field(top.place, top.field);
  }
  Frame& frame = frames_.emplace_back();
  frame.table = slot.record;
  frame.place = place;
  frame.list = list;
  frame.array_form = array_form;
  return true;
}

bool RecordReader::close() {
  if (skip_depth_ > 0) {
    if (--skip_depth_ == 0) value_done();
    return true;
  }
  const Frame& top = frames_.back();
  if (!top.list) {
    const RecordTable& table = *top.table;
    if (top.array_form && top.field < table.count) {
      return fail("wrong number of elements for " + std::string(table.noun) + ": expected " +
                  std::to_string(table.count) + ", found " + std::to_string(top.field));
    }
    if (!top.array_form) {
      if (const std::uint32_t missing = table.required & ~top.seen; missing != 0) {
        std::uint8_t field = 0;
        while ((missing >> field & 1U) == 0) ++field;  // the first in field order
        return fail("missing member \"" + std::string(table.names[field]) + "\" of " + std::string(table.noun));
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
  const RecordTable& table = *top.table;
  for (std::uint8_t field = 0; field < table.count; ++field) {
    if (table.names[field] != name) continue;
    if ((top.seen >> field & 1U) != 0)
      return fail("repeated member \"" + name + "\" of " + std::string(table.noun));
    top.seen |= 1U << field;
    top.field = field;
    return true;
  }
  // A set, so that an object stuffed with other keys is still read in linear time.
  if (!top.other_keys.insert(name).second)
    return fail("repeated member \"" + name + "\" of " + std::string(table.noun));
  top.field = kSkipped;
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
