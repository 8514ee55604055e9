#pragma once
// Writes JSON text token by token in one of the two layouts the program uses. Files are pretty
// (two-space indent, line feeds, no final line feed, "[]" and "{}" when empty); command answers
// and event payloads are compact (no whitespace at all).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::model {

enum class JsonLayout { compact, pretty };

// Appends `text` as a JSON string: quoted; the quotation mark and backslash escaped; \b \t \n \f \r
// for those controls and \u00XX (lower-case hex) for every other byte below 0x20; everything else,
// DEL, "/" and non-ASCII included, unchanged. Invalid UTF-8 is written as U+FFFD so the output can
// always be read back.
void append_json_string(std::string& out, std::string_view text);

class JsonTextWriter {
 public:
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

  // The text written so far; the writer is left empty.
  std::string take();

 private:
  void before_value();
  void close(char bracket);
  void line_break(std::size_t depth);

  JsonLayout layout_;
  std::string out_;
  // One entry per open object or array: whether it has a member yet.
  std::vector<bool> has_member_;
  bool after_key_ = false;
};

}  // namespace qm::model
