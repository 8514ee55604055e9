#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json_oracle.hpp"
#include "model/event_payloads.hpp"
#include "model/macro_json.hpp"

namespace qm::model {
namespace {

constexpr auto kNone = std::nullopt;

// Settings in the answers' layout, as an answer writes them inside its own text.
std::string settings_compact(const AppSettings& settings) {
  JsonTextWriter out(JsonLayout::compact);
  write_settings(out, settings);
  return out.take();
}

// A list that touches every member, both trigger kinds, absent and present numbers, an empty
// step list and texts that need escapes.
MacroList rich_list() {
  return {
      MacroDef{"m-1", "Spam \"E\"\n", Trigger{"key", 70}, "toggle",
               {Action{"keyDown", 69U, kNone, kNone}, Action{"delay", kNone, kNone, 20U},
                Action{"keyUp", 69U, kNone, kNone}, Action{"keyDown", 65U, kNone, 5U}}},
      MacroDef{"", "", kNone, "", {}},
      MacroDef{"m\\2", "é😀/\x7f\x1b\x01\x1f\b\f\r\t", Trigger{"mouse", 5}, "TOGGLE",
               {Action{"mouseDown", kNone, 1U, kNone}, Action{"mouseUp", kNone, 1U, kNone},
                Action{"jump", 0U, 4294967295U, 0U}}},
  };
}

TEST(EncodePretty, WritesTheFileLayoutByteForByte) {
  EXPECT_EQ(encode_macro_list_pretty({}), "[]");
  EXPECT_EQ(encode_settings_pretty(AppSettings{true}), "{\n  \"snapTap\": true\n}");
  EXPECT_EQ(encode_settings_pretty(AppSettings{true}).size(), 21U);
  EXPECT_EQ(encode_settings_pretty(AppSettings{false}).size(), 22U);
  EXPECT_EQ(encode_macro_list_pretty({MacroDef{"a", "b", kNone, "hold", {}}}),
            "[\n"
            "  {\n"
            "    \"id\": \"a\",\n"
            "    \"name\": \"b\",\n"
            "    \"trigger\": null,\n"
            "    \"mode\": \"hold\",\n"
            "    \"actions\": []\n"
            "  }\n"
            "]");
  EXPECT_EQ(encode_macro_list_pretty({MacroDef{"a", "b", Trigger{"key", 70}, "toggle",
                                               {Action{"delay", kNone, kNone, 20U}}}}),
            "[\n"
            "  {\n"
            "    \"id\": \"a\",\n"
            "    \"name\": \"b\",\n"
            "    \"trigger\": {\n"
            "      \"kind\": \"key\",\n"
            "      \"code\": 70\n"
            "    },\n"
            "    \"mode\": \"toggle\",\n"
            "    \"actions\": [\n"
            "      {\n"
            "        \"type\": \"delay\",\n"
            "        \"vk\": null,\n"
            "        \"button\": null,\n"
            "        \"ms\": 20\n"
            "      }\n"
            "    ]\n"
            "  }\n"
            "]");
}

TEST(EncodeCompact, WritesNoWhitespaceAndEveryMember) {
  EXPECT_EQ(encode_macro_list_compact({}), "[]");
  EXPECT_EQ(settings_compact(AppSettings{false}), R"({"snapTap":false})");
  EXPECT_EQ(encode_macro_list_compact({MacroDef{"a", "b", kNone, "hold", {Action{"delay", kNone, kNone, 20U}}}}),
            R"([{"id":"a","name":"b","trigger":null,"mode":"hold","actions":[{"type":"delay","vk":null,"button":null,"ms":20}]}])");
}

TEST(JsonString, EscapesOnlyQuoteBackslashAndControls) {
  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"\"\\", R"("\"\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\x00\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
      {"/\x7f é😀", "\"/\x7f é😀\""},
      // Invalid UTF-8 never reaches a file as such; each broken sequence becomes U+FFFD.
      {"a\xff" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"\xe2\x82", "\"\xEF\xBF\xBD\""},
      {"\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    std::string written = "[";
    append_json_string(written, c.text);
    EXPECT_EQ(written.substr(1), c.written) << c.written;
    EXPECT_EQ(json_string_size(c.text), c.written.size()) << c.written;
  }
}

// The list's text written where `depth` objects are open (none, or the load answer's object), and
// that text's own length within it.
struct ListText {
  std::string text;
  std::size_t list_length;
};
ListText list_text_at(const MacroList& list, JsonLayout layout, std::size_t depth) {
  if (depth == 0) {
    std::string text = layout == JsonLayout::pretty ? encode_macro_list_pretty(list) : encode_macro_list_compact(list);
    const std::size_t length = text.size();
    return {std::move(text), length};
  }
  // Written by writers given no room at all, so every macro is measured exactly before it is written.
  JsonTextWriter head(layout);
  head.begin_object();
  head.key("macros");
  const std::size_t before = head.take().size();
  JsonTextWriter nested(layout);
  nested.begin_object();
  nested.key("macros");
  write_macro_list(nested, list);
  nested.end_object();
  std::string text = nested.take();
  const std::size_t closing = layout == JsonLayout::pretty ? 2 : 1;  // "\n}" or "}"
  const std::size_t length = text.size() - before - closing;
  return {std::move(text), length};
}

TEST(Encode, TheRoomIsTheTextsLengthWhenNoTextNeedsAnEscape) {
  MacroList list = rich_list();
  list.erase(list.begin());  // the one with quotes and a line feed
  list.back().id = "m/2";
  list.back().name = "é😀/\x7f Имя";
  for (const auto layout : {JsonLayout::pretty, JsonLayout::compact})
    for (const std::size_t depth : {0u, 1u})
      EXPECT_EQ(macro_list_text_room(list, layout, depth), list_text_at(list, layout, depth).list_length) << depth;
}

// Texts are written into memory sized beforehand: with escapes the room falls short, and the writer
// must measure exactly where it runs out, above all at the very end of the text.
TEST(Encode, TheTextIsTheLibrarysInBothLayoutsAndAtAnyDepthWhateverTheRoom) {
  MacroList lists[] = {{}, rich_list(), rich_list()};
  lists[2].back().actions.back().type = std::string(40, '\x01') + "\xff\xfe" + std::string(40, '"');
  for (const MacroList& list : lists) {
    for (const auto layout : {JsonLayout::pretty, JsonLayout::compact}) {
      const auto encode = [&](const nlohmann::ordered_json& value) {
        return layout == JsonLayout::pretty ? oracle::encode_pretty(value) : oracle::encode_compact(value);
      };
      const ListText alone = list_text_at(list, layout, 0);
      EXPECT_EQ(alone.text, encode(oracle::to_json(list)));
      // The quick room leaves the escapes out: never more than the text.
      EXPECT_LE(macro_list_text_room(list, layout), alone.list_length);
      const ListText nested = list_text_at(list, layout, 1);
      EXPECT_EQ(nested.text, encode(nlohmann::ordered_json{{"macros", oracle::to_json(list)}}));
      EXPECT_LE(macro_list_text_room(list, layout, 1), nested.list_length);
    }
  }
}

TEST(Encode, DirectWriterMatchesTheLibraryDumpOfTheSameValue) {
  const MacroList list = rich_list();
  EXPECT_EQ(encode_macro_list_pretty(list), oracle::encode_pretty(oracle::to_json(list)));
  EXPECT_EQ(encode_macro_list_compact(list), oracle::encode_compact(oracle::to_json(list)));
  for (const bool snap_tap : {false, true}) {
    EXPECT_EQ(encode_settings_pretty(AppSettings{snap_tap}), oracle::encode_pretty(oracle::to_json(AppSettings{snap_tap})));
    EXPECT_EQ(settings_compact(AppSettings{snap_tap}), oracle::encode_compact(oracle::to_json(AppSettings{snap_tap})));
  }
}

TEST(EventPayloads, AreCompactAndNeverFail) {
  EXPECT_EQ(macro_state_payload("m \"1\"", true), R"({"id":"m \"1\"","running":true})");
  // An id that is not UTF-8 is still written rather than thrown on.
  EXPECT_EQ(macro_state_payload("\xff", false), "{\"id\":\"\xEF\xBF\xBD\",\"running\":false}");
  EXPECT_EQ(cps_payload(16, 4294967295U), R"({"l":16,"r":4294967295})");
  EXPECT_EQ(bind_captured_payload(true, "", 0), R"({"cancelled":true,"kind":"","code":0})");
  EXPECT_EQ(bind_captured_payload(false, "mouse", 4), R"({"cancelled":false,"kind":"mouse","code":4})");
}

TEST(Encode, PrettyTextUsesLineFeedsOnlyAndEndsAtTheBracket) {
  const std::string text = encode_macro_list_pretty(rich_list());
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.back(), ']');
}

TEST(RoundTrip, DecodeOfAnEncodingGivesTheRecordsBackAndTheSameBytesAgain) {
  const MacroList list = rich_list();
  for (const std::string& text : {encode_macro_list_pretty(list), encode_macro_list_compact(list)}) {
    const auto decoded = decode_macro_list(text);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value(), list);
    EXPECT_EQ(encode_macro_list_pretty(decoded.value()), encode_macro_list_pretty(list));
  }
  for (const bool snap_tap : {false, true}) {
    const auto decoded = decode_settings(encode_settings_pretty(AppSettings{snap_tap}));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value().snapTap, snap_tap);
  }
}

TEST(RoundTrip, MixedFormsAndSkippedMembersSettleIntoTheObjectForm) {
  // What the page or a hand edit might hold: array forms, nulls, absent members, extra keys.
  const std::string_view input =
      R"([["a","b",null,"hold",[]],)"
      R"({"extra":1,"id":"c","name":"d","mode":"toggle","trigger":["key",70],"actions":[["keyDown",65,null,null],{"type":"keyDown","vk":65,"ms":5}]}])";
  const auto first = decode_macro_list(input);
  ASSERT_TRUE(first.ok()) << first.error();
  const std::string compact = encode_macro_list_compact(first.value());
  EXPECT_EQ(compact,
            R"([{"id":"a","name":"b","trigger":null,"mode":"hold","actions":[]},)"
            R"({"id":"c","name":"d","trigger":{"kind":"key","code":70},"mode":"toggle","actions":[)"
            R"({"type":"keyDown","vk":65,"button":null,"ms":null},{"type":"keyDown","vk":65,"button":null,"ms":5}]}])");
  const auto second = decode_macro_list(encode_macro_list_pretty(first.value()));
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second.value(), first.value());
}

}  // namespace
}  // namespace qm::model
