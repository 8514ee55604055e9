#include "model/json_text_writer.hpp"

#include <array>
#include <charconv>

#include "model/utf8.hpp"

namespace qm::model {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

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
