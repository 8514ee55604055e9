#include "model/json_text_writer.hpp"

#include <array>
#include <charconv>

namespace qm::model {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one. On 0,
// `*maximal` is the length of its longest valid prefix (at least 1), which is replaced as a whole.
std::size_t utf8_sequence(std::string_view s, std::size_t* maximal) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;        // overlong
    if (lead == 0xED) high = 0x9F;       // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;        // overlong
    if (lead == 0xF4) high = 0x8F;       // above U+10FFFF
  }
  *maximal = 1;
  if (length == 0) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return 0;
    const unsigned char c = byte(i);
    const bool ok = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return 0;
    *maximal = i + 1;
  }
  return length;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t maximal = 1;
      if (const std::size_t n = utf8_sequence(text.substr(i), &maximal); n != 0) {
        i += n;
        continue;
      }
      out.append(text, run, i - run);
      out.append(kReplacement);
      i += maximal;
      run = i;
      continue;
    }
    out.append(text, run, i - run);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case 0x08: out.append("\\b"); break;
      case 0x09: out.append("\\t"); break;
      case 0x0A: out.append("\\n"); break;
      case 0x0C: out.append("\\f"); break;
      case 0x0D: out.append("\\r"); break;
      default: {
        const std::array<char, 6> escape{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape.data(), escape.size());
      }
    }
    ++i;
    run = i;
  }
  out.append(text, run, text.size() - run);
  out.push_back('"');
}

JsonTextWriter::JsonTextWriter(JsonLayout layout, std::size_t reserve) : layout_(layout) {
  out_.reserve(reserve);
}

void JsonTextWriter::line_break(std::size_t depth) {
  out_.push_back('\n');
  out_.append(2 * depth, ' ');
}

void JsonTextWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_member_.empty()) return;  // the outermost value
  if (has_member_.back()) out_.push_back(',');
  has_member_.back() = true;
  if (layout_ == JsonLayout::pretty) line_break(has_member_.size());
}

void JsonTextWriter::close(char bracket) {
  const bool had_members = has_member_.back();
  has_member_.pop_back();
  if (had_members && layout_ == JsonLayout::pretty) line_break(has_member_.size());
  out_.push_back(bracket);
}

void JsonTextWriter::begin_object() {
  before_value();
  out_.push_back('{');
  has_member_.push_back(false);
}

void JsonTextWriter::end_object() { close('}'); }

void JsonTextWriter::begin_array() {
  before_value();
  out_.push_back('[');
  has_member_.push_back(false);
}

void JsonTextWriter::end_array() { close(']'); }

void JsonTextWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_.append(layout_ == JsonLayout::pretty ? ": " : ":");
  after_key_ = true;
}

void JsonTextWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void JsonTextWriter::number(std::uint64_t value) {
  before_value();
  std::array<char, 20> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out_.append(digits.data(), end);
}

void JsonTextWriter::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void JsonTextWriter::null() {
  before_value();
  out_.append("null");
}

std::string JsonTextWriter::take() {
  has_member_.clear();
  after_key_ = false;
  std::string text;
  text.swap(out_);
  return text;
}

}  // namespace qm::model
