// Reading a named argument from the call's argument text in one pass.
#include "shell/command_arguments.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qm::shell {
namespace {

using ::testing::HasSubstr;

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
      {R"({"on":true,"on":false})", "repeated key on"},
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
    EXPECT_THAT(text, HasSubstr(R"(invalid argument "on" of command "set_snap_tap": )")) << c.args;
    EXPECT_THAT(text, HasSubstr(c.reason)) << c.args;
  }
}

}  // namespace
}  // namespace qm::shell
