// A page's message: the command name and the argument text, handed on unread.
#include "shell/page_call.hpp"

#include <gtest/gtest.h>

namespace qm::shell {
namespace {

TEST(PageCall, TakesTheNameAndTheArgumentTextAsSent) {
  auto ok = parse_page_call(R"({"cmd":"save_macros","args":"{\"macros\":[\"\\u00e9\"]}","extra":[1]})");
  ASSERT_TRUE(std::holds_alternative<PageCall>(ok));
  EXPECT_EQ(std::get<PageCall>(ok).name, "save_macros");
  EXPECT_EQ(std::get<PageCall>(ok).args_json, R"({"macros":["\u00e9"]})");

  auto bare = parse_page_call(R"({"cmd":"stop_all"})");
  ASSERT_TRUE(std::holds_alternative<PageCall>(bare));
  EXPECT_EQ(std::get<PageCall>(bare).args_json, "{}");
}

TEST(PageCall, RefusesMessagesThatAreNoCall) {
  const struct {
    std::string_view message;
    std::string_view error;
  } cases[] = {
      {"not json", "invalid page call: no command name"},
      {"[]", "invalid page call: no command name"},
      {R"({"args":"{}"})", "invalid page call: no command name"},
      {R"({"cmd":7})", "invalid page call: no command name"},
      {R"({"cmd":"x","cmd":7})", "invalid page call: no command name"},
      {std::string_view("{\"cmd\":\"x\"}\0junk", 16), "invalid page call: no command name"},
      {R"({"cmd":"x","args":{}})", "invalid page call: arguments are not JSON text"},
      {R"({"cmd":"x","args":null})", "invalid page call: arguments are not JSON text"},
      {R"({"cmd":"x","args":"[1]"})", "invalid page call: arguments are not a JSON object"},
      {R"({"cmd":"x","args":"null"})", "invalid page call: arguments are not a JSON object"},
      {R"({"cmd":"x","args":""})", "invalid page call: arguments are not a JSON object"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_page_call(c.message);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.message;
    EXPECT_EQ(std::get<std::string>(parsed), c.error) << c.message;
  }
}

}  // namespace
}  // namespace qm::shell
