#include "model/fast_record_reader.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <simdjson.h>

#include "model/record_table.hpp"

namespace qm::model {
namespace {

namespace dom = simdjson::dom;
using detail::RecordTable;
using Kind = RecordReader::Kind;
using Slot = RecordReader::Slot;

// More keys that are no field than this in one record and the streaming reader (which keeps them
// in a set) is left to check them for repeats.
constexpr std::size_t kOtherKeysChecked = 16;

// Walks simdjson's view of well-formed text. Every function answers false where it cannot be sure
// the streaming reader would read the same value; the records written so far are then dropped.
class Walker {
 public:
  bool list(dom::element element, const RecordTable& table, void* list);
  bool record(dom::element element, const RecordTable& table, void* record);
  // simdjson reads "-0" as the integer 0: whoever met a 0 checks the text for a "-0" number.
  bool met_zero() const { return met_zero_; }

 private:
  bool field(dom::element element, const RecordTable& table, void* record, std::uint8_t index);

  bool met_zero_ = false;
};

// Field names are a few bytes long: compared in line rather than by a call to memcmp.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool Walker::list(dom::element element, const RecordTable& table, void* list) {
  dom::array items;
  if (element.get_array().get(items) != simdjson::SUCCESS) return false;
  table.reserve(list, items.size());
  for (dom::element item : items)
    if (!record(item, table, table.append(list))) return false;
  return true;
}

bool Walker::record(dom::element element, const RecordTable& table, void* record) {
  dom::array items;
  if (element.get_array().get(items) == simdjson::SUCCESS) {
    std::uint8_t index = 0;
    for (dom::element item : items) {
      if (index >= table.count || !field(item, table, record, index)) return false;
      ++index;
    }
    return index == table.count;
  }
  dom::object members;
  if (element.get_object().get(members) != simdjson::SUCCESS) return false;
  std::uint32_t seen = 0;
  std::string_view other_keys[kOtherKeysChecked];
  std::size_t others = 0;
  std::uint8_t next = 0;  // members mostly come in declared order: try the next field first
  for (dom::key_value_pair member : members) {
    std::uint8_t index = next;
    if (index >= table.count || !same_text(table.names[index], member.key)) {
      index = 0;
      while (index < table.count && !same_text(table.names[index], member.key)) ++index;
    }
    if (index < table.count) {
      next = static_cast<std::uint8_t>(index + 1);
      if ((seen >> index & 1U) != 0) return false;
      seen |= 1U << index;
      if (!field(member.value, table, record, index)) return false;
      continue;
    }
    if (others == kOtherKeysChecked) return false;
    for (std::size_t i = 0; i < others; ++i)
      if (other_keys[i] == member.key) return false;
    other_keys[others++] = member.key;
  }
  return (table.required & ~seen) == 0;
}

bool Walker::field(dom::element element, const RecordTable& table, void* record, std::uint8_t index) {
  const Slot& slot = table.slots[index];
  // Null is absent, which a fresh record already is.
  if (slot.nullable && element.is_null()) return true;
  switch (slot.kind) {
    case Kind::text: {
      std::string_view text;
      if (element.get_string().get(text) != simdjson::SUCCESS) return false;
      std::string value(text);
      table.put_text(record, index, value);
      return true;
    }
    case Kind::number: {
      // Digits alone above 2^63 are simdjson's unsigned type: out of 32 bits anyway. A fraction or
      // an exponent is its floating type.
      if (element.type() != dom::element_type::INT64) return false;
      const std::int64_t value = element.get_int64().value_unsafe();
      if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
      if (value == 0) met_zero_ = true;
      table.put_number(record, index, static_cast<std::uint32_t>(value));
      return true;
    }
    case Kind::flag: {
      bool value = false;
      if (element.get_bool().get(value) != simdjson::SUCCESS) return false;
      table.put_flag(record, index, value);
      return true;
    }
    case Kind::record:
      if (!element.is_object() && !element.is_array()) return false;
      return Walker::record(element, *slot.record, table.open_field(record, index));
    case Kind::list:
      return list(element, *slot.record, table.open_field(record, index));
    case Kind::skip:
    case Kind::none: break;
  }
  return false;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the text may hold the number -0: a "-0" where a value can begin (at the start, or after
// ":", "," or "[" and white space). Inside a string this answers yes too, which only costs speed.
bool may_hold_minus_zero(std::string_view text) {
  for (auto at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 1)) {
    std::size_t before = at;
    while (before > 0 && is_space(text[before - 1])) --before;
    if (before == 0) return true;
    const char c = text[before - 1];
    if (c == ':' || c == ',' || c == '[') return true;
  }
  return false;
}

// Above this size the parser's buffers (its tape alone takes eight bytes per byte of text) are
// fresh pages from the system on every read, and touching them costs more than the streaming
// reader takes for the whole text: such text is left to the streaming reader.
constexpr std::size_t kLargestText = 4'000'000;

// simdjson's parsed view of the whole text, or nothing when it refuses the text. simdjson never
// skips a byte-order mark, but the check says why such text is never read here.
bool parse(dom::parser& parser, std::string_view text, dom::element& root) {
  if (text.size() > kLargestText || text.starts_with("\xEF\xBB\xBF")) return false;
  return parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS;
}

// `read` takes the parsed root and a walker, and gives a std::optional of the value.
template <typename Read>
auto read_with(std::string_view text, Read read) {
  using Result = decltype(read(std::declval<dom::element>(), std::declval<Walker&>()));
  dom::parser parser;
  dom::element root;
  if (!parse(parser, text, root)) return Result{};
  Walker walker;
  Result value = read(root, walker);
  if (!value || (walker.met_zero() && may_hold_minus_zero(text))) return Result{};
  return value;
}

}  // namespace

std::optional<MacroList> fast_read_macro_list(std::string_view text) {
  return read_with(text, [](dom::element root, Walker& walker) -> std::optional<MacroList> {
    MacroList list;
    if (!walker.list(root, *detail::table_of<MacroDef>(), &list)) return std::nullopt;
    return list;
  });
}

std::optional<AppSettings> fast_read_settings(std::string_view text) {
  return read_with(text, [](dom::element root, Walker& walker) -> std::optional<AppSettings> {
    AppSettings settings;
    if (!walker.record(root, *detail::table_of<AppSettings>(), &settings)) return std::nullopt;
    return settings;
  });
}

std::optional<MacroList> fast_read_macro_list_member(std::string_view object_text, std::string_view key) {
  return read_with(object_text, [key](dom::element root, Walker& walker) -> std::optional<MacroList> {
    dom::object members;
    if (root.get_object().get(members) != simdjson::SUCCESS) return std::nullopt;
    dom::element value;
    bool found = false;
    for (dom::key_value_pair member : members) {
      if (member.key != key) continue;
      if (found) return std::nullopt;
      found = true;
      value = member.value;
    }
    MacroList list;
    if (!found || !walker.list(value, *detail::table_of<MacroDef>(), &list)) return std::nullopt;
    return list;
  });
}

}  // namespace qm::model
