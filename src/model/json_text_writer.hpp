#pragma once
// Writes JSON text token by token in one of the two layouts the program uses. Files are pretty
// (two-space indent, line feeds, no final line feed, "[]" and "{}" when empty); command answers
// and event payloads are compact (no whitespace at all).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qm::model {

enum class JsonLayout { compact, pretty };

// Appends `text` as a JSON string: quoted; the quotation mark and backslash escaped; \b \t \n \f \r
// for those controls and \u00XX (lower-case hex) for every other byte below 0x20; everything else,
// DEL, "/" and non-ASCII included, unchanged. Invalid UTF-8 is written as U+FFFD so the output can
// always be read back.
void append_json_string(std::string& out, std::string_view text);
// The length of what append_json_string writes for `text`, quotes included.
std::size_t json_string_size(std::string_view text);
// The number of decimal digits of `value`.
std::size_t decimal_digits(std::uint64_t value);
// The most bytes append_json_string can write for a text of `length` bytes.
constexpr std::size_t json_string_bound(std::size_t length) { return 6 * length + 2; }
// Writes what append_json_string would append at `out`, which has room for json_string_size(text)
// bytes; returns the end.
char* write_json_string(char* out, std::string_view text);

class JsonTextWriter {
 public:
  // `reserve`: the text's expected length; a writer that is given its exact length never moves
  // the text while it grows, and never holds more memory than the text needs.
  explicit JsonTextWriter(JsonLayout layout, std::size_t reserve = 0);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next object member; the member's value follows.
  void key(std::string_view name);
  void string(std::string_view text);
  void number(std::uint64_t value);
  void boolean(bool value);
  void null();

  // For writers of whole records, which know their layout and write runs of fixed text between
  // their values: begin_raw_value() puts what precedes a value at this place (separator, line
  // break, indent), then the raw_ calls append the value's text as given.
  JsonLayout layout() const { return layout_; }
  // How many objects and arrays are open.
  std::size_t depth() const { return open_.size(); }
  void begin_raw_value() { before_value(); }
  void raw(std::string_view text) {
    ensure(text.size());
    std::memcpy(buffer_.data() + length_, text.data(), text.size());
    length_ += text.size();
  }
  void raw_string(std::string_view text);
  void raw_number(std::uint64_t value);
  // Room for `bytes` more bytes, written at the returned place, then commit() with the end of what
  // was written there: for runs of raw text of a known longest length, written without a check per
  // token.
  std::size_t room_left() const { return buffer_.size() - length_; }
  char* room(std::size_t bytes) {
    ensure(bytes);
    return buffer_.data() + length_;
  }
  void commit(const char* end) { length_ = static_cast<std::size_t>(end - buffer_.data()); }

  // The text written so far; the writer is left empty.
  std::string take();

 private:
  void before_value();
  void close(char bracket);
  void line_break(std::size_t depth);
  void put(char c) {
    ensure(1);
    buffer_[length_++] = c;
  }
  void ensure(std::size_t more) {
    if (buffer_.size() - length_ < more) grow(more);
  }
  void grow(std::size_t more);

  JsonLayout layout_;
  // The text is the first length_ bytes; the rest is room written next.
  std::string buffer_;
  std::size_t length_ = 0;
  // One entry per open object or array: 1 once it has a member.
  std::string open_;
  bool after_key_ = false;
};

}  // namespace qm::model
