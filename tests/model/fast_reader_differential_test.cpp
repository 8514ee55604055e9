// The fast reader against the streaming reader on many mutated texts: wherever the fast reader
// answers, the streaming reader accepts the same text with the same value; and the decoders, which
// put the fast reader first, answer exactly what the streaming reader alone answers, messages
// included.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "model/fast_record_reader.hpp"
#include "model/json_parsers.hpp"
#include "model/parsed_json.hpp"
#include "model/macro_json.hpp"
#include "kept_parsers.hpp"
#include "mutation_corpus.hpp"

namespace qm::model {
namespace {

constexpr int kMutantsPerSeed = 2500;

std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) out += static_cast<char>(c);
    else out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
  }
  return out;
}

template <typename T>
void expect_same(const Decoded<T>& decoded, const Decoded<T>& streamed, const std::string& text) {
  ASSERT_EQ(decoded.ok(), streamed.ok()) << printable(text) << "\n"
                                         << (decoded.ok() ? streamed.error() : decoded.error());
  if (decoded.ok()) {
    ASSERT_EQ(decoded.value(), streamed.value()) << printable(text);
  } else {
    ASSERT_EQ(decoded.error(), streamed.error()) << printable(text);
  }
}

struct Counts {
  int texts = 0;
  int fast = 0;      // the fast reader answered
  int accepted = 0;  // the streaming reader accepted
};

template <typename T, typename Fast, typename Decode, typename Stream>
Counts run(const std::vector<std::string>& seeds, Fast fast, Decode decode, Stream stream, unsigned seed) {
  std::mt19937 random(seed);
  const int stride = testing::mutant_stride();
  Counts counts;
  auto check = [&](const std::string& text) {
    ++counts.texts;
    const Decoded<T> streamed = stream(text);
    if (streamed.ok()) ++counts.accepted;
    if (const std::optional<T> quick = fast(text)) {
      ++counts.fast;
      ASSERT_TRUE(streamed.ok()) << "the fast reader read text the streaming reader refuses: " << printable(text)
                                 << "\n" << streamed.error();
      ASSERT_EQ(*quick, streamed.value()) << printable(text);
    }
    expect_same(decode(text), streamed, text);
  };
  for (const auto& seed_text : seeds) {
    check(seed_text);
    if (::testing::Test::HasFatalFailure()) return counts;
    for (int i = 0; i < kMutantsPerSeed; ++i) {
      const std::string text = testing::mutate(seed_text, random);
      if (i % stride != 0) continue;
      check(text);
      if (::testing::Test::HasFatalFailure()) return counts;
    }
  }
  return counts;
}

// Kept parsers carry one text's buffers into the next read: every read of the run shares them.
class FastReaderDifferentialWithParsers : public ::testing::TestWithParam<bool> {
 protected:
  JsonParsers* parsers() { return GetParam() ? &parsers_ : nullptr; }
  JsonParsers parsers_;
};

TEST_P(FastReaderDifferentialWithParsers, MacroListsReadAsTheStreamingReaderReadsThem) {
  const Counts counts = run<MacroList>(
      testing::macro_list_seeds(), [this](std::string_view text) { return fast_read_macro_list(text, parsers()); },
      [this](std::string_view text) { return decode_macro_list(text, parsers()); }, stream_decode_macro_list,
      20261214);
  // The mutations must reach both sides: texts the fast reader takes, and texts it leaves.
  if (testing::mutant_stride() == 1) {
    EXPECT_GT(counts.fast, counts.texts / 50) << counts.texts << " texts";
    EXPECT_GT(counts.accepted, counts.fast) << counts.texts << " texts";
    EXPECT_LT(counts.accepted, counts.texts / 2) << counts.texts << " texts";
  }
}

// A text with the room past its end that the on-demand reader may read, as the file reader leaves it.
std::string with_room(std::string_view text) {
  std::string kept;
  kept.reserve(text.size() + kJsonPadding);
  kept.assign(text.data(), text.size());
  return kept;
}

// The on-demand reader checks only what it reads: the same mutations must find no text it takes
// and the streaming reader refuses or reads otherwise.
TEST_P(FastReaderDifferentialWithParsers, MacroListsReadInPlaceAsTheStreamingReaderReadsThem) {
  const Counts counts = run<MacroList>(
      testing::macro_list_seeds(),
      [this](std::string_view text) { return fast_read_macro_list_in_place(with_room(text), parsers()); },
      [this](std::string_view text) { return decode_macro_list_in_place(with_room(text), parsers()); },
      stream_decode_macro_list, 20261215);
  if (testing::mutant_stride() == 1) {
    EXPECT_GT(counts.fast, counts.texts / 50) << counts.texts << " texts";
    EXPECT_GT(counts.accepted, counts.fast) << counts.texts << " texts";
    EXPECT_LT(counts.accepted, counts.texts / 2) << counts.texts << " texts";
  }
}

TEST_P(FastReaderDifferentialWithParsers, SettingsReadAsTheStreamingReaderReadsThem) {
  const Counts counts = run<AppSettings>(
      testing::settings_seeds(), [this](std::string_view text) { return fast_read_settings(text, parsers()); },
      [this](std::string_view text) { return decode_settings(text, parsers()); }, stream_decode_settings, 7);
  if (testing::mutant_stride() == 1) {
    EXPECT_GT(counts.fast, counts.texts / 50) << counts.texts << " texts";
    EXPECT_LT(counts.accepted, counts.texts / 2) << counts.texts << " texts";
  }
}

INSTANTIATE_TEST_SUITE_P(FreshOrKept, FastReaderDifferentialWithParsers, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "KeptParsers" : "FreshParsers"; });

// The cases where simdjson's view alone cannot tell: each is left to the streaming reader.
TEST(FastReaderDifferential, LeavesWhatItCannotDecideToTheStreamingReader) {
  const std::string left[] = {
      R"([["a","b",["key",-0],"hold",[]]])",     // simdjson reads -0 as the integer 0
      R"([["a","b",["key", -0 ],"hold",[]]])",
      R"([["a","b",["key",1.0],"hold",[]]])",
      R"([["a","b",["key",4294967296],"hold",[]]])",
      "\xEF\xBB\xBF[]",
      std::string("[]\0", 3),
      R"([{"id":"a","name":"b","mode":"hold","actions":[],"x":1,"x":2}])",
      R"([{"id":"a","name":"b","mode":"hold","actions":[],"extra":)" + std::string(5000, '[') + std::string(5000, ']') + "}]",
      "[]" + std::string(4'000'000, ' '),  // large text goes to the streaming reader
  };
  for (const auto& text : left) EXPECT_FALSE(fast_read_macro_list(text).has_value()) << printable(text);
  // A "-0" inside a string costs only the fast reader's answer: the streaming reader still accepts.
  const std::string in_string = R"([["a","[-0",["key",0],"hold",[]]])";
  EXPECT_FALSE(fast_read_macro_list(in_string).has_value());
  EXPECT_TRUE(decode_macro_list(in_string).ok());
  EXPECT_TRUE(fast_read_macro_list(R"([["a-0","b",["key",0],"hold",[]]])").has_value());
}

// Where the on-demand reader skips nothing it must check: members that are no field read whole, and
// nothing but white space after the list. Each text gives the streaming reader's answer.
TEST(FastReaderDifferential, InPlaceReadsEveryValueItMeets) {
  const std::string record = R"({"id":"a","name":"b","trigger":null,"mode":"hold","actions":[])";
  const struct {
    std::string text;
    bool fast;
  } cases[] = {
      {"[" + record + R"(,"x":[1,{"a":null,"b":-0.5e3,"c":[]}],"y":"\u00e9"}])", true},
      {"[" + record + R"(,"x":[1,]}])", false},
      {"[" + record + R"(,"x":{"a" 1}}])", false},
      {"[" + record + R"(,"x":{"a":1,}}])", false},
      {"[" + record + R"(,"x":[1}}])", false},
      {"[" + record + R"(,"x":tru}])", false},
      {"[" + record + R"(,"x":01}])", false},
      {"[" + record + R"(,"x":"\u12"}])", false},
      {"[" + record + R"(,"x":"\ud800"}])", false},
      {"[" + record + R"(,"x":1e999}])", false},  // simdjson holds no such number: left to the streaming reader
      {"[" + record + "}] x", false},
      {"[" + record + "}]]", false},
      {"[" + record + "}],", false},
      {"[" + record + "}", false},
      {"[" + record + "} \n", false},
      {"[" + record + "}]\n\t ", true},
      {R"([["a","b",["key",-0],"hold",[]]])", false},
      {R"([["a","b",["key",4294967295],"hold",[]]])", true},
      {"\xEF\xBB\xBF[]", false},
      {std::string("[]\0", 3), false},
      {"[" + record + R"(,"x":1,"x":2}])", false},
      // Keys are compared as written: one with an escape is read unescaped, a field all the same.
      {R"([{"\u0069d":"a","name":"b","mod\u0065":"hold","actions":[],"trigg\"er":1}])", true},
      {"[" + record + R"(,"\u0069d":"c"}])", false},
      {"[" + record + R"(,"x":1,"\u0078":2}])", false},
      {R"([{"id":"a","name":"b","mode":"hold","actionsx":[]}])", false},
  };
  for (const auto& c : cases) {
    const std::string text = with_room(c.text);
    const auto fast = fast_read_macro_list_in_place(text);
    EXPECT_EQ(fast.has_value(), c.fast) << printable(c.text);
    const auto streamed = stream_decode_macro_list(c.text);
    if (fast) {
      ASSERT_TRUE(streamed.ok()) << printable(c.text);
      EXPECT_EQ(*fast, streamed.value()) << printable(c.text);
    }
    expect_same(decode_macro_list_in_place(text), streamed, c.text);
  }
}

// Kept parsers lend their memory to one read after another: a few are kept, none sized for a text
// above the bound, and a text above 4 MB is read by the fast reader then. The two kinds are kept
// apart, by the same rules.
TEST(FastReaderDifferential, KeptParsersAreReusedAndBounded) {
  JsonParsers parsers;
  const std::string large = "[]" + std::string(4'000'000, ' ');
  {
    auto first = parsers.take();
    auto second = parsers.take();
    auto third = parsers.take();
    EXPECT_NE(first.get(), second.get());
    for (auto* parser : {first.get(), second.get(), third.get()}) ASSERT_EQ(parser->allocate(1000), simdjson::SUCCESS);
  }
  EXPECT_EQ(test::kept_dom_parsers(parsers).warm, JsonParsers::kKept);  // the third one was freed
  ASSERT_TRUE(fast_read_macro_list(large, &parsers).has_value());
  EXPECT_EQ(test::kept_dom_parsers(parsers).warm, JsonParsers::kKept);
  EXPECT_GE(test::kept_dom_parsers(parsers).largest, large.size());  // the read took a kept one
  {
    auto parser = parsers.take();
    ASSERT_EQ(parser->allocate(JsonParsers::kLargestKept + 1), simdjson::SUCCESS);
  }
  EXPECT_EQ(test::kept_dom_parsers(parsers).warm, JsonParsers::kKept - 1);  // sized above the bound: freed, not kept
  EXPECT_LE(test::kept_dom_parsers(parsers).largest, JsonParsers::kLargestKept);
  EXPECT_FALSE(fast_read_macro_list("[]" + std::string(JsonParsers::kLargestKept, ' '), &parsers).has_value());
  EXPECT_EQ(test::kept_on_demand_parsers(parsers).warm, 0u);

  {
    auto first = parsers.take_on_demand();
    auto second = parsers.take_on_demand();
    auto third = parsers.take_on_demand();
    EXPECT_NE(first.get(), second.get());
    for (auto* parser : {first.get(), second.get(), third.get()}) ASSERT_EQ(parser->parser.allocate(1000), simdjson::SUCCESS);
  }
  EXPECT_EQ(test::kept_on_demand_parsers(parsers).warm, JsonParsers::kKept);
  ASSERT_TRUE(fast_read_macro_list_in_place(with_room(large), &parsers).has_value());
  EXPECT_EQ(test::kept_on_demand_parsers(parsers).warm, JsonParsers::kKept);
  EXPECT_GE(test::kept_on_demand_parsers(parsers).largest, large.size());
  {
    auto parser = parsers.take_on_demand();
    ASSERT_EQ(parser->parser.allocate(JsonParsers::kLargestKept + 1), simdjson::SUCCESS);
  }
  EXPECT_EQ(test::kept_on_demand_parsers(parsers).warm, JsonParsers::kKept - 1);
  EXPECT_LE(test::kept_on_demand_parsers(parsers).largest, JsonParsers::kLargestKept);
}

}  // namespace
}  // namespace qm::model
