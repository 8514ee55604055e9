#include <cstddef>
#include <iterator>
#include <string>

#include "model/macro_json.hpp"
#include "model/record_reader.hpp"

namespace qm::model {
namespace {

// An input iterator over the text that leaves behind how far the parser has read, so that a
// rejection found by the reader, not the parser, can still name its line and column.
class TrackedIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedIterator(const char* at, const char** mark) : at_(at), mark_(mark) {}
  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    *mark_ = ++at_;
    return *this;
  }
  TrackedIterator operator++(int) {
    TrackedIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** mark_;
};

bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Line and column of the last byte read, counted as the parser counts them in its own messages.
std::string position(std::string_view text, std::size_t read) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < read; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + ", column " + std::to_string(read - line_start);
}

template <typename T>
Decoded<T> decode_text(std::string_view text) {
  // The parser would skip a byte-order mark silently; the files never carry one.
  if (text.starts_with("\xEF\xBB\xBF"))
    return {std::string("byte-order mark before the value at line 1, column 1")};
  T value{};
  RecordReader reader(value);
  const char* const begin = text.data();
  const char* mark = begin;
  TrackedIterator first(begin, &mark);
  TrackedIterator last(begin + text.size(), &mark);
  if (nlohmann::json::sax_parse(first, last, &reader) && reader.complete()) return {std::move(value)};
  if (reader.syntax_error()) return {reader.error()};
  auto read = static_cast<std::size_t>(mark - begin);
  // A number ends where the parser sees the byte after it, which it has already read.
  if (reader.error_at_number() && read > 0 && !is_number_byte(text[read - 1])) --read;
  return {reader.error() + position(text, read)};
}

template <typename Json>
bool replay(const Json& value, RecordReader& reader) {
  using Type = nlohmann::json::value_t;
  // A skipped member reads alike whatever it holds, so its insides need no visit; this also keeps
  // the recursion as shallow as the records.
  if (value.is_structured() && reader.next_value_skipped()) return reader.null();
  switch (value.type()) {
    case Type::null: return reader.null();
    case Type::boolean: return reader.boolean(value.template get<bool>());
    case Type::number_integer: return reader.number_integer(value.template get<std::int64_t>());
    case Type::number_unsigned: return reader.number_unsigned(value.template get<std::uint64_t>());
    case Type::number_float: return reader.number_float(value.template get<double>(), value.dump());
    case Type::string: {
      std::string text = value.template get_ref<const std::string&>();
      return reader.string(text);
    }
    case Type::binary: return reader.reject_value("binary data");
    case Type::discarded: return reader.reject_value("a discarded value");
    case Type::object: {
      if (!reader.start_object(value.size())) return false;
      for (auto it = value.begin(); it != value.end(); ++it) {
        std::string key = it.key();
        if (!reader.key(key) || !replay(it.value(), reader)) return false;
      }
      return reader.end_object();
    }
    case Type::array: {
      if (!reader.start_array(value.size())) return false;
      for (const auto& element : value)
        if (!replay(element, reader)) return false;
      return reader.end_array();
    }
  }
  return reader.reject_value("an unknown value");
}

}  // namespace

Decoded<MacroList> decode_macro_list(std::string_view json_text) { return decode_text<MacroList>(json_text); }

Decoded<AppSettings> decode_settings(std::string_view json_text) { return decode_text<AppSettings>(json_text); }

Decoded<MacroList> decode_macro_list(const nlohmann::json& value) {
  MacroList list;
  RecordReader reader(list);
  if (replay(value, reader) && reader.complete()) return {std::move(list)};
  return {reader.error()};
}

}  // namespace qm::model
