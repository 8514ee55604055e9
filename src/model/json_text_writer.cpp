#include "model/json_text_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "model/utf8.hpp"

namespace qm::model {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// The most a byte of text can become: a control as \u00XX.
constexpr std::size_t kLongestEscape = 6;

bool passes_unchanged(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c < 0x80; }

// Whether any of the eight bytes of `word` is zero.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
bool has_zero_byte(std::uint64_t word) { return ((word - kOnes) & ~word & kHighs) != 0; }

// From `i` on, the position of the first byte that does not pass unchanged (or the end): eight
// bytes at a time, as names and types are plain ASCII nearly always.
std::size_t skip_unchanged(std::string_view text, std::size_t i) {
  for (; text.size() - i >= 8; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const bool control = ((word - 0x20 * kOnes) & ~word & kHighs) != 0;  // a byte below 0x20 (or 0x80 and up)
    if ((word & kHighs) != 0 || control || has_zero_byte(word ^ ('"' * kOnes)) || has_zero_byte(word ^ ('\\' * kOnes)))
      break;
  }
  while (i < text.size() && passes_unchanged(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// The escape of an ASCII byte that needs one, or empty.
std::string_view short_escape(unsigned char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case 0x08: return "\\b";
    case 0x09: return "\\t";
    case 0x0A: return "\\n";
    case 0x0C: return "\\f";
    case 0x0D: return "\\r";
    default: return {};
  }
}

// Walks `text` as it is written in JSON: keep(from, to) for each run of bytes written as they
// stand, change(written) for each byte or broken UTF-8 sequence written otherwise. The writer and
// the measure both walk it, so a measured length is the written one.
template <typename Keep, typename Change>
void walk_json_string(std::string_view text, Keep keep, Change change) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;  // start of the bytes not yet kept
  std::size_t i = 0;
  while ((i = skip_unchanged(text, i)) < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t maximal = 1;
      if (const std::size_t n = utf8_sequence(text.substr(i), &maximal); n != 0) {
        i += n;
        continue;
      }
      keep(run, i);
      change(kReplacement);
      i += maximal;
      run = i;
      continue;
    }
    keep(run, i);
    if (const auto escape = short_escape(c); !escape.empty()) {
      change(escape);
    } else {
      const std::array<char, kLongestEscape> unicode{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      change(std::string_view(unicode.data(), unicode.size()));
    }
    ++i;
    run = i;
  }
  keep(run, text.size());
}

}  // namespace

char* write_json_string(char* out, std::string_view text) {
  *out++ = '"';
  walk_json_string(
      text,
      [&](std::size_t from, std::size_t to) {
        std::memcpy(out, text.data() + from, to - from);
        out += to - from;
      },
      [&](std::string_view written) {
        std::memcpy(out, written.data(), written.size());
        out += written.size();
      });
  *out++ = '"';
  return out;
}

std::size_t json_string_size(std::string_view text) {
  std::size_t size = 2;
  walk_json_string(
      text, [&](std::size_t from, std::size_t to) { size += to - from; },
      [&](std::string_view written) { size += written.size(); });
  return size;
}

std::size_t decimal_digits(std::uint64_t value) {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

void append_json_string(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.resize(start + json_string_size(text));
  write_json_string(out.data() + start, text);
}

JsonTextWriter::JsonTextWriter(JsonLayout layout, std::size_t reserve) : layout_(layout) {
  buffer_.resize(reserve);
}

void JsonTextWriter::grow(std::size_t more) {
  // Doubling keeps a text of unknown length at a constant cost per byte.
  buffer_.resize(std::max(length_ + more, 2 * buffer_.size()));
}

void JsonTextWriter::raw_string(std::string_view text) {
  // Most texts fit the room whatever they hold; only near the end is their exact length worked out.
  if (room_left() < json_string_bound(text.size())) ensure(json_string_size(text));
  length_ = static_cast<std::size_t>(write_json_string(buffer_.data() + length_, text) - buffer_.data());
}

void JsonTextWriter::raw_number(std::uint64_t value) {
  constexpr std::size_t kLongest = 20;  // 18446744073709551615
  ensure(kLongest);
  char* const at = buffer_.data() + length_;
  length_ += static_cast<std::size_t>(std::to_chars(at, at + kLongest, value).ptr - at);
}

void JsonTextWriter::line_break(std::size_t depth) {
  static constexpr std::string_view kSpaces = "                                                                ";
  const std::size_t width = 2 * depth;
  ensure(1 + width);
  buffer_[length_++] = '\n';
  if (width <= kSpaces.size()) {
    std::memcpy(buffer_.data() + length_, kSpaces.data(), width);
  } else {
    std::memset(buffer_.data() + length_, ' ', width);
  }
  length_ += width;
}

void JsonTextWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) return;  // the outermost value
  if (open_.back()) put(',');
  open_.back() = 1;
  if (layout_ == JsonLayout::pretty) line_break(open_.size());
}

void JsonTextWriter::close(char bracket) {
  const bool had_members = open_.back();
  open_.pop_back();
  if (had_members && layout_ == JsonLayout::pretty) line_break(open_.size());
  put(bracket);
}

void JsonTextWriter::begin_object() {
  before_value();
  put('{');
  open_.push_back(0);
}

void JsonTextWriter::end_object() { close('}'); }

void JsonTextWriter::begin_array() {
  before_value();
  put('[');
  open_.push_back(0);
}

void JsonTextWriter::end_array() { close(']'); }

void JsonTextWriter::key(std::string_view name) {
  before_value();
  raw_string(name);
  raw(layout_ == JsonLayout::pretty ? ": " : ":");
  after_key_ = true;
}

void JsonTextWriter::string(std::string_view text) {
  before_value();
  raw_string(text);
}

void JsonTextWriter::number(std::uint64_t value) {
  before_value();
  raw_number(value);
}

void JsonTextWriter::boolean(bool value) {
  before_value();
  raw(value ? "true" : "false");
}

void JsonTextWriter::null() {
  before_value();
  raw("null");
}

std::string JsonTextWriter::take() {
  open_.clear();
  after_key_ = false;
  buffer_.resize(length_);
  length_ = 0;
  std::string text;
  text.swap(buffer_);
  return text;
}

}  // namespace qm::model
