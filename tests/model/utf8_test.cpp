// The UTF-8 checks: which texts are well-formed, and the whole-text check against the walk by sequence.
#include "model/utf8.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qm::model {
namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"[\"\xC3\xA9\x7F\"]", true},
      {"\xEF\xBB\xBF[]", true},           // a byte-order mark is valid UTF-8 (the JSON reader refuses it)
      {"\xF0\x9F\x98\x80", true},         // U+1F600
      {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
      {std::string("\xFF\xFE[\0]\0", 6), false},  // UTF-16 with its byte-order mark
      {"\xC0\xAF", false},                // overlong
      {"\xE0\x80\xAF", false},            // overlong
      {"\xED\xA0\x80", false},            // surrogate
      {"\xF4\x90\x80\x80", false},        // above U+10FFFF
      {"\xC3", false},                    // cut off
      {"\x80", false},                    // lone continuation byte
      {"\xE2\x82", false},
      {"eight by\xC3\xA9tes and more ascii", true},
      {"12345678\xC3", false},           // cut off right after a run of ASCII
      {"1234567\xC3\xA9", true},
      {"abcdefgh12345678\xFF", false},
      {std::string("a\0b", 3), true},
      {std::string(100, 'a') + "\xC3", false},   // cut off past the first 64-byte block
      {std::string(63, 'a') + "\xE2\x82\xAC", true},  // a sequence across two blocks
      {std::string(63, 'a') + "\xED\xBF\xBF", false},
  };
  for (const auto& c : cases) {
    std::string hex;
    for (unsigned char byte : c.bytes) hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << hex;
  }
}

// The whole-text check and the sequence-by-sequence one the writer uses must agree on every text.
TEST(Utf8, WholeTextCheckAgreesWithSequenceWalk) {
  std::mt19937 random(7);
  const unsigned char pieces[] = {'a', 0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF,
                                  0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0x9F, 0x8F, 0x90};
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 140, 'x');
    for (auto& byte : text)
      if (random() % 16 == 0) byte = static_cast<char>(pieces[random() % sizeof pieces]);
    bool walked = true;
    for (std::size_t i = 0; i < text.size() && walked;) {
      std::size_t maximal = 1;
      const std::size_t n = utf8_sequence(std::string_view(text).substr(i), &maximal);
      walked = n != 0;
      i += n;
    }
    ASSERT_EQ(is_valid_utf8(text), walked) << "round " << round;
  }
}

}  // namespace
}  // namespace qm::model
