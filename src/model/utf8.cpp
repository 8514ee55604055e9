#include "model/utf8.hpp"

#include <simdjson.h>

namespace qm::model {

std::size_t utf8_sequence(std::string_view s, std::size_t* maximal) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  *maximal = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  }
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

bool is_valid_utf8(std::string_view bytes) {
  // Every stored file is checked whole before it is read, and a byte at a time this took a tenth of
  // loading a large list; simdjson's check follows the same definition (no overlong forms, no
  // surrogates, nothing above U+10FFFF) many bytes at a time.
  return simdjson::validate_utf8(bytes.data(), bytes.size());
}

}  // namespace qm::model
