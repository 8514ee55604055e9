#include "model/fast_record_reader.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "model/json_parsers.hpp"
#include "model/parsed_json.hpp"
#include "model/record_table.hpp"

namespace qm::model {
namespace {

namespace dom = simdjson::dom;

// More keys that are no field than this in one record and the streaming reader (which keeps them
// in a set) is left to check them for repeats.
constexpr std::size_t kOtherKeysChecked = 16;

template <typename Record>
constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::remove_const_t<decltype(fields::Describe<Record>::fields)>>;

// Field names are a few bytes long: compared in line rather than by a call to memcmp.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Whether a key as it stands in the text (from past its opening quote) is `name` written without
// escapes: a field's name holds no quote or backslash, so the comparison stops inside the key.
bool is_raw_name(const char* raw, std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i)
    if (raw[i] != name[i]) return false;
  return raw[name.size()] == '"';
}

// Walks simdjson's view of well-formed text straight into the records: one function per record
// type, made from the same field descriptions as the tables the streaming reader walks (names,
// which fields are required, what each takes), so that no field goes through a function pointer.
// Every function answers false where it cannot be sure the streaming reader would read the same
// value; the records written so far are then dropped.
class Walker {
 public:
  template <typename Record>
  bool list(dom::element element, std::vector<Record>& list) {
    dom::array items;
    if (element.get_array().get(items) != simdjson::SUCCESS) return false;
    list.reserve(list.size() + items.size());
    for (dom::element item : items)
      if (!record(item, list.emplace_back())) return false;
    return true;
  }

  template <typename Record>
  bool record(dom::element element, Record& record) {
    constexpr auto& table = detail::TableOf<Record>::table;
    constexpr auto count = static_cast<std::uint8_t>(kFieldCount<Record>);
    dom::array items;
    if (element.get_array().get(items) == simdjson::SUCCESS) {
      std::uint8_t index = 0;
      for (dom::element item : items) {
        if (index >= count || !field(item, record, index, std::make_index_sequence<kFieldCount<Record>>())) return false;
        ++index;
      }
      return index == count;
    }
    dom::object members;
    if (element.get_object().get(members) != simdjson::SUCCESS) return false;
    std::uint32_t seen = 0;
    // Left unset, as clearing them for every record took a tenth of the walk: only the first
    // `others` are ever read.
    const char* other_keys[kOtherKeysChecked];
    std::size_t other_sizes[kOtherKeysChecked];
    std::size_t others = 0;
    std::uint8_t next = 0;  // members mostly come in declared order: try the next field first
    for (dom::key_value_pair member : members) {
      std::uint8_t index = next;
      if (index >= count || !same_text(table.names[index], member.key)) {
        index = 0;
        while (index < count && !same_text(table.names[index], member.key)) ++index;
      }
      if (index < count) {
        next = static_cast<std::uint8_t>(index + 1);
        if ((seen >> index & 1U) != 0) return false;
        seen |= 1U << index;
        if (!field(member.value, record, index, std::make_index_sequence<kFieldCount<Record>>())) return false;
        continue;
      }
      if (others == kOtherKeysChecked) return false;
      for (std::size_t i = 0; i < others; ++i)
        if (std::string_view(other_keys[i], other_sizes[i]) == member.key) return false;
      other_keys[others] = member.key.data();
      other_sizes[others] = member.key.size();
      ++others;
    }
    return (table.required & ~seen) == 0;
  }

  // simdjson reads "-0" as the integer 0: whoever met a 0 checks the text for a "-0" number.
  bool met_zero() const { return met_zero_; }

 private:
  template <typename Record, std::size_t... I>
  bool field(dom::element element, Record& record, std::uint8_t index, std::index_sequence<I...>) {
    bool ok = false;
    (void)((index == I && (ok = take(element, record.*detail::member_of<Record, I>()), true)) || ...);
    return ok;
  }

  bool take(dom::element element, std::string& to) {
    std::string_view text;
    if (element.get_string().get(text) != simdjson::SUCCESS) return false;
    to.assign(text.data(), text.size());
    return true;
  }
  bool take(dom::element element, std::uint32_t& to) {
    // Digits alone above 2^63 are simdjson's unsigned type: out of 32 bits anyway. A fraction or
    // an exponent is its floating type.
    if (element.type() != dom::element_type::INT64) return false;
    const std::int64_t value = element.get_int64().value_unsafe();
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
    if (value == 0) met_zero_ = true;
    to = static_cast<std::uint32_t>(value);
    return true;
  }
  // Null is absent, which a fresh record already is.
  bool take(dom::element element, std::optional<std::uint32_t>& to) {
    if (element.is_null()) return true;
    return take(element, to.emplace());
  }
  bool take(dom::element element, bool& to) { return element.get_bool().get(to) == simdjson::SUCCESS; }
  template <typename R>
  bool take(dom::element element, std::optional<R>& to) {
    if (element.is_null()) return true;
    if (!element.is_object() && !element.is_array()) return false;
    return record(element, to.emplace());
  }
  template <typename R>
  bool take(dom::element element, std::vector<R>& to) {
    return list(element, to);
  }

  bool met_zero_ = false;
};

namespace od = simdjson::ondemand;

// Containers deeper than this inside a member that is no field are left to the streaming reader.
constexpr int kDeepestSkipped = 64;

// A value that is no field, read whole: the on-demand parser checks only what is read, and the
// streaming reader refuses such a value where it is not well-formed. Numbers simdjson cannot hold
// (beyond a double's range) count as not well-formed here, which only leaves them to that reader.
bool well_formed(od::value value, int depth) {
  od::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return false;
  switch (type) {
    case od::json_type::object: {
      od::object members;
      if (depth == kDeepestSkipped || value.get_object().get(members) != simdjson::SUCCESS) return false;
      for (auto member : members) {
        od::field field;
        std::string_view key;
        if (std::move(member).get(field) != simdjson::SUCCESS || field.unescaped_key().get(key) != simdjson::SUCCESS) return false;
        if (!well_formed(field.value(), depth + 1)) return false;
      }
      return true;
    }
    case od::json_type::array: {
      od::array items;
      if (depth == kDeepestSkipped || value.get_array().get(items) != simdjson::SUCCESS) return false;
      for (auto item : items) {
        od::value element;
        if (std::move(item).get(element) != simdjson::SUCCESS || !well_formed(element, depth + 1)) return false;
      }
      return true;
    }
    case od::json_type::string: {
      std::string_view text;
      return value.get_string().get(text) == simdjson::SUCCESS;
    }
    case od::json_type::number: {
      od::number number;
      return value.get_number().get(number) == simdjson::SUCCESS;
    }
    case od::json_type::boolean: {
      bool flag = false;
      return value.get_bool().get(flag) == simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool null = false;
      return value.is_null().get(null) == simdjson::SUCCESS && null;
    }
  }
  return false;
}

// The same walk as Walker's, over simdjson's on-demand view: the text is parsed as it is read, so
// every value is read here, checked as the streaming reader checks it, or the walk answers false.
// Numbers are read as unsigned digits alone, so a "-0" is never taken for 0.
class OnDemandWalker {
 public:
  template <typename Record, typename Source>
  bool list(Source& source, std::vector<Record>& list) {
    od::array items;
    if (source.get_array().get(items) != simdjson::SUCCESS) return false;
    for (auto item : items)
      if (item.error() != simdjson::SUCCESS || !record(item.value_unsafe(), list.emplace_back())) return false;
    return true;
  }

  template <typename Record>
  bool record(od::value& value, Record& record) {
    constexpr auto& table = detail::TableOf<Record>::table;
    constexpr auto count = static_cast<std::uint8_t>(kFieldCount<Record>);
    od::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) return false;
    if (type == od::json_type::array) {
      od::array items;
      if (value.get_array().get(items) != simdjson::SUCCESS) return false;
      std::uint8_t index = 0;
      for (auto item : items) {
        if (item.error() != simdjson::SUCCESS || index >= count ||
            !field(item.value_unsafe(), record, index, std::make_index_sequence<kFieldCount<Record>>()))
          return false;
        ++index;
      }
      return index == count;
    }
    od::object members;
    if (type != od::json_type::object || value.get_object().get(members) != simdjson::SUCCESS) return false;
    std::uint32_t seen = 0;
    // The keys point into the parser's string buffer, which holds every key of this walk.
    const char* other_keys[kOtherKeysChecked];
    std::size_t other_sizes[kOtherKeysChecked];
    std::size_t others = 0;
    std::uint8_t next = 0;
    for (auto member : members) {
      if (member.error() != simdjson::SUCCESS) return false;
      od::field& pair = member.value_unsafe();
      // Keys are compared as they stand in the text, unescaped only when no field's name is there.
      const char* raw = pair.key().raw();
      std::uint8_t index = next;
      if (index >= count || !is_raw_name(raw, table.names[index])) {
        index = 0;
        while (index < count && !is_raw_name(raw, table.names[index])) ++index;
      }
      std::string_view key;
      if (index == count) {
        if (pair.unescaped_key().get(key) != simdjson::SUCCESS) return false;
        index = 0;
        while (index < count && !same_text(table.names[index], key)) ++index;
      }
      if (index < count) {
        next = static_cast<std::uint8_t>(index + 1);
        if ((seen >> index & 1U) != 0) return false;
        seen |= 1U << index;
        if (!field(pair.value(), record, index, std::make_index_sequence<kFieldCount<Record>>())) return false;
        continue;
      }
      if (others == kOtherKeysChecked) return false;
      for (std::size_t i = 0; i < others; ++i)
        if (std::string_view(other_keys[i], other_sizes[i]) == key) return false;
      other_keys[others] = key.data();
      other_sizes[others] = key.size();
      ++others;
      if (!well_formed(pair.value(), 0)) return false;
    }
    return (table.required & ~seen) == 0;
  }

 private:
  template <typename Record, std::size_t... I>
  bool field(od::value& value, Record& record, std::uint8_t index, std::index_sequence<I...>) {
    bool ok = false;
    (void)((index == I && (ok = take(value, record.*detail::member_of<Record, I>()), true)) || ...);
    return ok;
  }

  bool take(od::value& value, std::string& to) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) return false;
    to.assign(text.data(), text.size());
    return true;
  }
  bool take(od::value& value, std::uint32_t& to) {
    std::uint64_t number = 0;
    if (value.get_uint64().get(number) != simdjson::SUCCESS || number > std::numeric_limits<std::uint32_t>::max())
      return false;
    to = static_cast<std::uint32_t>(number);
    return true;
  }
  // Null is absent, which a fresh record already is.
  bool take(od::value& value, std::optional<std::uint32_t>& to) {
    bool null = false;
    if (value.is_null().get(null) != simdjson::SUCCESS) return false;
    return null || take(value, to.emplace());
  }
  bool take(od::value& value, bool& to) { return value.get_bool().get(to) == simdjson::SUCCESS; }
  template <typename R>
  bool take(od::value& value, std::optional<R>& to) {
    bool null = false;
    if (value.is_null().get(null) != simdjson::SUCCESS) return false;
    return null || record(value, to.emplace());
  }
  template <typename R>
  bool take(od::value& value, std::vector<R>& to) {
    return list(value, to);
  }
};


// Above this size a fresh parser's buffers (its tape alone takes eight bytes per byte of text) are
// fresh pages from the system on every read, and touching them costs more than the streaming
// reader takes for the whole text: such text is left to the streaming reader, unless the caller
// keeps parsers whose memory is reused, up to the size they are kept for.
constexpr std::size_t kLargestFreshText = 4'000'000;

std::size_t largest_text(const JsonParsers* parsers) {
  return parsers ? JsonParsers::kLargestKept : kLargestFreshText;
}

// The walk of a value, and the check that the value's text holds no "-0" where a 0 was read.
template <typename Read>
auto walk(dom::element value, std::string_view text, Read read) {
  Walker walker;
  auto result = read(value, walker);
  if (result && walker.met_zero() && may_hold_minus_zero(text)) result.reset();
  return result;
}

// `read` takes the parsed root and a walker, and gives a std::optional of the value.
template <typename Read>
auto read_with(std::string_view text, JsonParsers* parsers, Read read) {
  using Result = decltype(read(std::declval<dom::element>(), std::declval<Walker&>()));
  if (text.size() > largest_text(parsers)) return Result{};
  const auto parsed = ParsedJson::parse(text, parsers);
  if (!parsed) return Result{};
  return walk(parsed->root(), text, read);
}

auto read_list(dom::element root, Walker& walker) -> std::optional<MacroList> {
  MacroList list;
  if (!walker.list(root, list)) return std::nullopt;
  return list;
}

// The list under `key` of an object: nothing when the key is missing or given twice.
auto read_list_member(dom::element root, Walker& walker, std::string_view key) -> std::optional<MacroList> {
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
  if (!found) return std::nullopt;
  return read_list(value, walker);
}

}  // namespace

std::optional<MacroList> fast_read_macro_list(std::string_view text, JsonParsers* parsers) {
  return read_with(text, parsers, read_list);
}

std::optional<AppSettings> fast_read_settings(std::string_view text, JsonParsers* parsers) {
  return read_with(text, parsers, [](dom::element root, Walker& walker) -> std::optional<AppSettings> {
    AppSettings settings;
    if (!walker.record(root, settings)) return std::nullopt;
    return settings;
  });
}

std::optional<MacroList> fast_read_macro_list_member(std::string_view object_text, std::string_view key,
                                                     JsonParsers* parsers) {
  return read_with(object_text, parsers,
                   [key](dom::element root, Walker& walker) { return read_list_member(root, walker, key); });
}

std::optional<MacroList> fast_read_macro_list_in_place(std::string_view text, JsonParsers* parsers) {
  if (text.size() > largest_text(parsers) || text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto lease = parsers ? parsers->take_on_demand() : JsonParsers::fresh_on_demand();
  od::document document;
  if (lease->parser.iterate(text.data(), text.size(), text.size() + kJsonPadding).get(document) != simdjson::SUCCESS)
    return std::nullopt;
  MacroList list;
  OnDemandWalker walker;
  // Past the list there must be nothing but white space.
  if (!walker.list(document, list) || document.current_location().error() != simdjson::OUT_OF_BOUNDS)
    return std::nullopt;
  return list;
}

std::optional<MacroList> fast_read_macro_list_member(const ParsedJson& object, std::string_view object_text,
                                                     std::string_view key) {
  return walk(object.value(), object_text,
              [key](dom::element root, Walker& walker) { return read_list_member(root, walker, key); });
}

}  // namespace qm::model
