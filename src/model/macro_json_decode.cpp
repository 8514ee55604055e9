#include <cstddef>
#include <iterator>
#include <string>

#include "model/fast_record_reader.hpp"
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
  if (nlohmann::json::sax_parse(first, last, &reader) && reader.complete()) {
    // The parser takes a NUL byte for the end of the text, so "[]\0..." would read as "[]" alone.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
      return {"text after the value (a NUL byte)" + position(text, nul + 1)};
    return {std::move(value)};
  }
  if (reader.syntax_error()) return {reader.error()};
  auto read = static_cast<std::size_t>(mark - begin);
  // A number ends where the parser sees the byte after it, which it has already read.
  if (reader.error_at_number() && read > 0 && !is_number_byte(text[read - 1])) --read;
  return {reader.error() + position(text, read)};
}

}  // namespace

Decoded<MacroList> stream_decode_macro_list(std::string_view json_text) { return decode_text<MacroList>(json_text); }
Decoded<AppSettings> stream_decode_settings(std::string_view json_text) { return decode_text<AppSettings>(json_text); }

// The fast reader answers only where it is sure; the streaming reader reads everything else, so
// every result and message is the streaming reader's.
Decoded<MacroList> decode_macro_list(std::string_view json_text, JsonParsers* parsers) {
  if (auto fast = fast_read_macro_list(json_text, parsers)) return {std::move(*fast)};
  return stream_decode_macro_list(json_text);
}

Decoded<MacroList> decode_macro_list_in_place(std::string_view json_text, JsonParsers* parsers) {
  if (auto fast = fast_read_macro_list_in_place(json_text, parsers)) return {std::move(*fast)};
  return stream_decode_macro_list(json_text);
}

Decoded<AppSettings> decode_settings(std::string_view json_text, JsonParsers* parsers) {
  if (auto fast = fast_read_settings(json_text, parsers)) return {*fast};
  return stream_decode_settings(json_text);
}

}  // namespace qm::model
