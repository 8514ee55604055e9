// Reading a named argument from the call's argument text in one pass.
#include "shell/command_arguments.hpp"

#include <gtest/gtest.h>

namespace qm::shell {
namespace {

CommandCall call_with(std::string args_json) {
  CommandCall call;
  call.name = "set_snap_tap";
  call.args_json = std::move(args_json);
  return call;
}

TEST(ReadBool, TakesTheMemberAtTheTopOnlyAndItsLastValue) {
  const struct {
    std::string_view args;
    bool on;
  } cases[] = {
      {R"({"on":true})", true},
      {" {\"on\" : false}\n", false},
      {R"({"x":[1,{"on":true}],"on":false,"y":{"on":true}})", false},
      // A parsed object holds a key once, with its last value: what came before it is gone.
      {R"({"on":true,"on":false})", false},
      {R"({"on":"x","on":true})", true},
      {R"({"on":[1,{"on":2,"on":3}],"x":{"a":1,"a":2},"on":true})", true},
  };
  for (const auto& c : cases) {
    auto read = read_bool(call_with(std::string(c.args)), "on");
    ASSERT_TRUE(std::holds_alternative<bool>(read)) << c.args << ": " << std::get<std::string>(read);
    EXPECT_EQ(std::get<bool>(read), c.on) << c.args;
  }
}

TEST(ReadBool, RefusesWithTheKeyTheCommandAndTheReason) {
  const struct {
    std::string_view args;
    std::string_view reason;
  } cases[] = {
      {R"({"on":"true"})", "expected a boolean, found a string"},
      {R"({"on":1})", "expected a boolean, found a number"},
      {R"({"on":null})", "expected a boolean, found null"},
      {R"({"on":[true]})", "expected a boolean, found an array"},
      {R"({"on":{}})", "expected a boolean, found an object"},
      {R"({})", "missing required key on"},
      {R"({"On":true,"x":{"on":true}})", "missing required key on"},
      {R"([true])", "the arguments are an array, not an object"},
      {R"(true)", "the arguments are a boolean, not an object"},
      {R"(null)", "the arguments are null, not an object"},
      {R"({"on":true,"on":"x"})", "expected a boolean, found a string"},
      {R"({"on":true,"on":true,"x":[1,]})", "syntax error"},
      {R"({"on":true} x)", "syntax error"},
      {R"({"on":tru})", "syntax error"},
      {R"({"on":true,"x":[1,]})", "syntax error"},
      {"", "syntax error"},
      {std::string_view("{\"on\":true}\0{\"on\":false}", 24), "text after the arguments (a NUL byte)"},
  };
  for (const auto& c : cases) {
    auto read = read_bool(call_with(std::string(c.args)), "on");
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.args;
    const auto& text = std::get<std::string>(read);
    EXPECT_NE(text.find(R"(invalid argument "on" of command "set_snap_tap": )"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

TEST(WithLastValues, KeepsEachKeyOnceWithItsLastValueAndEveryTokenAsWritten) {
  const struct {
    std::string_view text;
    std::optional<std::string> last_values;
  } cases[] = {
      {R"({"a":1,"b":2})", std::nullopt},  // nothing repeats: the text is read as it stands
      {R"({"a":[1,-0,1.50,1e3,18446744073709551616],"a":{"x":"\u0001\u00e9\""}})",
       std::string("{\"a\":{\"x\":\"\\u0001\xC3\xA9\\\"\"}}")},
      {R"( [ {"a":1, "b":[-0, 1.0, 1E3], "a":null}, {"a":{}} ] )", R"([{"a":null,"b":[-0,1.0,1E3]},{"a":{}}])"},
      {R"({"k":{"c":1,"c":[]},"d":true})", R"({"k":{"c":[]},"d":true})"},
      {R"({"a":1,"a":)", std::nullopt},  // no JSON
  };
  for (const auto& c : cases) EXPECT_EQ(with_last_values(c.text), c.last_values) << c.text;
  // However deep the text, nothing recurses.
  const std::string deep = "{\"a\":1,\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const auto flat = with_last_values(deep);
  ASSERT_TRUE(flat);
  EXPECT_EQ(*flat, "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
}

}  // namespace
}  // namespace qm::shell
