#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/macro_json.hpp"

namespace qm::model {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;

MacroDef macro(std::string id, std::string name, std::optional<Trigger> trigger, std::string mode,
               std::vector<Action> actions = {}) {
  return MacroDef{std::move(id), std::move(name), std::move(trigger), std::move(mode), std::move(actions)};
}

void expect_list(std::string_view text, const MacroList& expected) {
  SCOPED_TRACE(std::string(text));
  const auto from_text = decode_macro_list(text);
  ASSERT_TRUE(from_text.ok()) << from_text.error();
  EXPECT_EQ(from_text.value(), expected);
}

struct Accepted {
  std::string_view text;
  MacroList expected;
};

TEST(DecodeMacroList, AcceptsBothFormsAndSkipsOtherMembers) {
  const std::vector<Accepted> cases = {
      {"[]", {}},
      {" \t\r\n[]\n", {}},
      {R"([{"id":"a","name":"b","mode":"hold","actions":[]}])", {macro("a", "b", std::nullopt, "hold")}},
      {R"([{"id":"a","name":"b","trigger":null,"mode":"hold","actions":[]}])",
       {macro("a", "b", std::nullopt, "hold")}},
      {R"([["a","b",null,"hold",[]]])", {macro("a", "b", std::nullopt, "hold")}},
      // Members in any order; keys that are no field skipped whatever they hold.
      {R"([{"actions":[],"extra":{"x":[1,{"y":null}]},"mode":"toggle","trigger":{"code":70,"kind":"key","extra":1},"name":"","id":""}])",
       {macro("", "", Trigger{"key", 70}, "toggle")}},
      {R"([["m1","n",["mouse",5],"TOGGLE",[["keyDown",65,null,null],{"type":"delay","ms":20},{"type":"keyDown","vk":65,"ms":5,"extra":"x"}]]])",
       {macro("m1", "n", Trigger{"mouse", 5}, "TOGGLE",
              {Action{"keyDown", 65, std::nullopt, std::nullopt}, Action{"delay", std::nullopt, std::nullopt, 20},
               Action{"keyDown", 65, std::nullopt, 5}})}},
      // Unknown step types are kept; nothing ties the numbers to the type.
      {R"([{"id":"x","name":"y","mode":"","actions":[{"type":"jump","vk":null,"button":4294967295,"ms":0}]}])",
       {macro("x", "y", std::nullopt, "", {Action{"jump", std::nullopt, 4294967295U, 0}})}},
      // Strings by RFC 8259: escapes, a surrogate pair, raw UTF-8, DEL and an escaped NUL.
      {R"([{"id":"\"\\\/\b\f\n\r\t\u001b\u00e9\ud83d\ude00","name":"é😀)" "\x7f" R"(","mode":"\u0000","actions":[]}])",
       {macro("\"\\/\b\f\n\r\t\x1b\xc3\xa9\xf0\x9f\x98\x80", "\xc3\xa9\xf0\x9f\x98\x80\x7f", std::nullopt,
              std::string("\0", 1))}},
  };
  for (const auto& c : cases) expect_list(c.text, c.expected);
}

struct Rejected {
  std::string_view text;
  std::string_view message;  // a part of the reader's message
};

void expect_rejected(const std::vector<Rejected>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto from_text = decode_macro_list(c.text);
    ASSERT_FALSE(from_text.ok());
    EXPECT_THAT(from_text.error(), HasSubstr(c.message));
    EXPECT_THAT(from_text.error(), HasSubstr(" at line "));
  }
}

TEST(DecodeMacroList, RejectsWrongShapes) {
  expect_rejected({
      {R"({"id":"a"})", "expected an array of macros, found an object"},
      {R"(null)", "expected an array of macros, found null"},
      {R"(["a"])", "expected a macro (an object or an array), found a string"},
      // Read in order, so a field left out shows first as a value of the wrong type.
      {R"([["a","b","hold",[]]])", R"(invalid type for "trigger" of a macro: expected null or a trigger)"},
      {R"([["a","b",null,"hold"]])", "wrong number of elements for a macro: expected 5, found 4"},
      {R"([["a","b",null,"hold",[],1]])", "wrong number of elements for a macro: expected 5, found more"},
      {R"([["a","b",{"kind":"key"},"hold",[]]])", R"(missing member "code" of a trigger)"},
      {R"([["a","b",["key"],"hold",[]]])", "wrong number of elements for a trigger: expected 2, found 1"},
      {R"([["a","b",null,"hold",[["keyDown",65]]]])", "wrong number of elements for an action: expected 4, found 2"},
      {R"([["a","b",null,"hold",[{"vk":65}]]])", R"(missing member "type" of an action)"},
      // The first missing member in field order is the one named.
      {R"([{"actions":[]}])", R"(missing member "id" of a macro)"},
      {R"([{"id":"a","name":"b","actions":[]}])", R"(missing member "mode" of a macro)"},
      {R"([{"id":"a","name":"b","mode":"hold"}])", R"(missing member "actions" of a macro)"},
      {R"([{"id":null,"name":"b","mode":"hold","actions":[]}])", R"(invalid type for "id" of a macro: expected a string, found null)"},
      {R"([["a",1,null,"hold",[]]])", R"(invalid type for "name" of a macro: expected a string, found a number)"},
      {R"([["a","b",null,true,[]]])", R"(invalid type for "mode" of a macro: expected a string, found true)"},
      {R"([["a","b",null,"hold",null]])", R"(invalid type for "actions" of a macro)"},
      {R"([["a","b",null,"hold",{}]])", R"(invalid type for "actions" of a macro: expected an array of actions, found an object)"},
      {R"([["a","b",null,"hold",[null]]])", R"(invalid type in "actions" of a macro)"},
      {R"([["a","b","key","hold",[]]])", R"(invalid type for "trigger" of a macro)"},
      {R"([["a","b",[1,70],"hold",[]]])", R"(invalid type for "kind" of a trigger)"},
      {R"([["a","b",["key","70"],"hold",[]]])", R"(invalid type for "code" of a trigger: expected an unsigned 32-bit integer, found a string)"},
      {R"([["a","b",["key",null],"hold",[]]])", R"(invalid type for "code" of a trigger)"},
      // One bad element rejects the whole list.
      {R"([["a","b",null,"hold",[]],["a","b",null,"hold",[["keyDown","65",null,null]]]])", R"(invalid type for "vk" of an action)"},
  });
}

TEST(DecodeMacroList, AcceptsOnlyUnsigned32BitIntegersWrittenInDigits) {
  const auto step = [](std::string_view vk) {
    return std::string(R"([["a","b",null,"hold",[{"type":"keyDown","vk":)") + std::string(vk) + "}]]]";
  };
  for (const auto& [vk, value] : std::vector<std::pair<std::string_view, std::uint32_t>>{
           {"0", 0U}, {"65", 65U}, {"4294967295", 4294967295U}}) {
    expect_list(step(vk), {macro("a", "b", std::nullopt, "hold", {Action{"keyDown", value, std::nullopt, std::nullopt}})});
  }
  expect_rejected({
      {step("-1"), "invalid number -1 for \"vk\" of an action"},
      {step("-0"), "invalid number -0"},
      {step("65.0"), "invalid number 65.0"},
      {step("1e3"), "invalid number"},
      {step("1E+2"), "invalid number"},
      {step("4294967296"), "number 4294967296 out of range for \"vk\" of an action"},
      {step("18446744073709551616"), "for \"vk\" of an action"},
      {step("\"65\""), "expected an unsigned 32-bit integer or null, found a string"},
      {R"([["a","b",["key",-5],"hold",[]]])", "invalid number -5 for \"code\" of a trigger"},
  });
}

TEST(DecodeMacroList, RejectsTextThatIsNotExactlyOneValue) {
  expect_rejected({
      {"", "unexpected end of input"},
      {" \n ", "syntax error"},
      {"\xEF\xBB\xBF[]", "byte-order mark"},
      {"[] []", "expected end of input"},
      {"[]x", "syntax error"},
      // The parser stops at a NUL byte as at the end of the text; what follows must not be lost.
      {std::string_view("[]\0garbage", 10), "NUL byte"},
      {std::string_view("[] \0", 4), "NUL byte"},
      {"[,]", "syntax error"},
      {"[] // note", "syntax error"},
      {R"([["a","b",null,"hold",[]],])", "syntax error"},
      {"[\"a\tb\"]", "control character"},
      {R"(["\x"])", "syntax error"},
      {R"(["\ud83d"])", "surrogate"},
      {R"(["\ude00"])", "surrogate"},
      {"[\"\xC3\"]", "invalid string"},
      {"[\"\xED\xA0\x80\"]", "invalid string"},
      // Skipped members must still be well-formed.
      {R"([{"id":"a","name":"b","mode":"hold","actions":[],"extra":[1,]}])", "syntax error"},
  });
}

TEST(DecodeMacroList, RejectsAKeyGivenTwiceInText) {
  expect_rejected({
      {R"([["a","b",{"kind":"key","code":70,"kind":"mouse"},"hold",[]]])", R"(repeated member "kind" of a trigger)"},
      {R"([{"id":"a","name":"b","trigger":null,"trigger":{"kind":"key","code":1},"mode":"hold","actions":[]}])",
       R"(repeated member "trigger" of a macro)"},
      {R"([{"id":"a","name":"b","mode":"hold","actions":[],"x":1,"x":2}])", R"(repeated member "x" of a macro)"},
  });
}

TEST(DecodeMacroList, NamesLineAndColumnWhereTextReadingStopped) {
  const struct {
    std::string_view text;
    std::string_view where;
  } cases[] = {
      {"[\n  {\"id\": \"a\", \"name\": \"b\", \"mode\": \"hold\"}\n]", "missing member \"actions\" of a macro at line 2, column 42"},
      {"[\n  [\"a\", \"b\", [\"key\", -1], \"hold\", []]\n]", "invalid number -1 for \"code\" of a trigger: expected an unsigned integer without sign, fraction or exponent at line 2, column 23"},
      {"[\n  [\"a\", \"b\", [\"key\", 1.5]]\n]", "at line 2, column 24"},
      {"[\n  [\"a\", \"b\", null, \"hold\", [], 7]\n]", "found more at line 2, column 32"},
      {"[\n  [\"a\", \"b\", null, \"hold\", []\n  {}]", "parse error at line 3, column 3"},
      {"[]\r\n\r\nx", "at line 3, column 1"},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_macro_list(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_THAT(decoded.error(), HasSubstr(c.where));
  }
}

TEST(DecodeMacroList, SkipsDeeplyNestedMembersWithoutDescendingIntoThem) {
  const std::size_t depth = 100000;
  const std::string text = R"([{"id":"a","name":"b","mode":"hold","actions":[],"extra":)" + std::string(depth, '[') +
                           std::string(depth, ']') + "}]";
  const MacroList expected{macro("a", "b", std::nullopt, "hold")};
  expect_list(text, expected);
}

TEST(DecodeSettings, ReadsTheFlagInBothForms) {
  const struct {
    std::string_view text;
    bool snap_tap;
  } accepted[] = {
      {R"({"snapTap":true})", true},
      {"{\n  \"snapTap\": false\n}", false},
      {"[true]", true},
      {R"({"theme":"dark","snapTap":true})", true},
  };
  for (const auto& c : accepted) {
    const auto decoded = decode_settings(c.text);
    ASSERT_TRUE(decoded.ok()) << c.text << ": " << decoded.error();
    EXPECT_EQ(decoded.value().snapTap, c.snap_tap) << c.text;
  }
  const struct {
    std::string_view text;
    std::string_view message;
  } rejected[] = {
      {R"({"snapTap":1})", R"(invalid type for "snapTap" of the settings: expected true or false, found a number)"},
      {R"({"snapTap":"true"})", "found a string"},
      {R"({"snapTap":null})", "found null"},
      {R"({})", R"(missing member "snapTap" of the settings)"},
      {"[]", "wrong number of elements for the settings: expected 1, found 0"},
      {"[true,false]", "found more"},
      {"true", "expected the settings (an object or an array), found true"},
      {R"({"snapTap":true,"snapTap":false})", "repeated member \"snapTap\""},
      {"\xEF\xBB\xBF{\"snapTap\":true}", "byte-order mark"},
      {R"({"snapTap":true}})", "expected end of input"},
      {std::string_view("{\"snapTap\":true}\0{\"snapTap\":false}", 34), "NUL byte"},
      {"", "unexpected end of input"},
  };
  for (const auto& c : rejected) {
    const auto decoded = decode_settings(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_THAT(decoded.error(), HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace qm::model
