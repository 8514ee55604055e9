// The contract between a page and every shell: the prelude, event delivery, page calls and routing.
#include "shell/page_contract.hpp"

#include <string>

#include <gtest/gtest.h>

#include "shell/command_arguments.hpp"

using namespace qm::shell;

TEST(PageCall, TakesTheNameAndTheArgumentTextAsSent) {
  // The argument object's text is handed on as it stands in the message, escapes and all.
  auto ok = parse_page_call(R"({"cmd":"save_macros","args":{"macros":["\u00e9"]} ,"extra":[1,{"a":null}]})");
  ASSERT_TRUE(std::holds_alternative<PageCall>(ok));
  EXPECT_EQ(std::get<PageCall>(ok).name, "save_macros");
  EXPECT_EQ(std::get<PageCall>(ok).args_text(), R"({"macros":["\u00e9"]})");
  EXPECT_FALSE(std::get<PageCall>(ok).id.has_value());

  auto bare = parse_page_call(R"({"cmd":"stop_all"})");
  ASSERT_TRUE(std::holds_alternative<PageCall>(bare));
  EXPECT_EQ(std::get<PageCall>(bare).args_text(), "{}");

  // A key given twice counts with its last value; the name is unescaped.
  auto twice = parse_page_call(" {\"args\":{\"a\":1},\"cmd\":\"sto\\u0070_all\",\"args\":\n{ \"b\" : [ 2 ] }\n} \n");
  ASSERT_TRUE(std::holds_alternative<PageCall>(twice));
  EXPECT_EQ(std::get<PageCall>(twice).name, "stop_all");
  EXPECT_EQ(std::get<PageCall>(twice).args_text(), R"({ "b" : [ 2 ] })");
}

TEST(PageCall, TheArgumentTextOutlivesTheMessage) {
  // A shell drops its message once the call is handed on; the command reads the text later, on a
  // worker, so what it reads must not lie in the shell's message.
  std::string message = R"({"cmd":"save_macros","args":{"macros":[{"id":"a"}]}})";
  auto parsed = parse_page_call(message);
  ASSERT_TRUE(std::holds_alternative<PageCall>(parsed));
  ASSERT_TRUE(std::get<PageCall>(parsed).parsed_args);
  message.assign(message.size(), 'x');
  message.clear();
  message.shrink_to_fit();
  EXPECT_EQ(std::get<PageCall>(parsed).args_text(), R"({"macros":[{"id":"a"}]})");
}

TEST(PageCall, TakesTheCallNumberOnlyWhenWrittenInDigits) {
  const struct {
    std::string_view message;
    std::optional<std::uint64_t> id;
  } cases[] = {
      {R"({"id":7,"cmd":"x","args":{}})", 7},
      {R"({"id":18446744073709551615,"cmd":"x"})", 18446744073709551615u},
      {R"({"id":1,"cmd":"x","id":2})", 2},
      {R"({"id":1,"cmd":"x","id":-2})", std::nullopt},
      {R"({"id":-0,"cmd":"x"})", std::nullopt},
      {R"({"id":1.0,"cmd":"x"})", std::nullopt},
      {R"({"id":1e2,"cmd":"x"})", std::nullopt},
      {R"({"id":18446744073709551616,"cmd":"x"})", std::nullopt},
      {R"({"id":"1","cmd":"x"})", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_page_call(c.message);
    ASSERT_TRUE(std::holds_alternative<PageCall>(parsed)) << c.message << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<PageCall>(parsed).id, c.id) << c.message;
  }
}

TEST(PageCall, RefusesMessagesThatAreNoCall) {
  const struct {
    std::string_view message;
    std::string_view error;
  } cases[] = {
      {"not json", "invalid page call: no command name"},
      {"", "invalid page call: no command name"},
      {"[]", "invalid page call: no command name"},
      {R"({"args":{}})", "invalid page call: no command name"},
      {R"({"cmd":7})", "invalid page call: no command name"},
      {R"({"cmd":"x","cmd":7})", "invalid page call: no command name"},
      {R"({"cmd":"x"} {})", "invalid page call: no command name"},
      {R"({"cmd":"x",})", "invalid page call: no command name"},
      {R"({"cmd":"x" "args":{}})", "invalid page call: no command name"},
      {R"({"cmd":"x","args":{}])", "invalid page call: no command name"},
      {R"({"cmd":"x","args":{},"extra":[1,]})", "invalid page call: no command name"},
      {R"({"cmd":"x","args":{},"extra":tru})", "invalid page call: no command name"},
      {R"({"cmd":"\ud800","args":{}})", "invalid page call: no command name"},
      {"{\"cmd\":\"x\xff\"}", "invalid page call: no command name"},
      {std::string_view("{\"cmd\":\"x\"}\0junk", 16), "invalid page call: no command name"},
      {R"({"cmd":"x","args":"{}"})", "invalid page call: arguments are not a JSON object"},
      {R"({"cmd":"x","args":null})", "invalid page call: arguments are not a JSON object"},
      {R"({"cmd":"x","args":[1]})", "invalid page call: arguments are not a JSON object"},
      {R"({"cmd":"x","args":{},"args":7})", "invalid page call: arguments are not a JSON object"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_page_call(c.message);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.message;
    EXPECT_EQ(std::get<std::string>(parsed), c.error) << c.message;
  }
}

TEST(PageCall, WindowQueriesNeedAGrantForTheCallingWindowProgramCommandsNone) {
  const std::vector<Grant> grants{{{"hud", "main"}, {"window_title"}}};
  struct Case {
    const char* name;
    const char* window;
    CallRoute route;
  } cases[] = {
      {"load_state", "main", CallRoute::ProgramCommand},
      {"toggle_hud", "other", CallRoute::ProgramCommand},
      {"window_title", "main", CallRoute::WindowQuery},
      {"window_title", "hud", CallRoute::WindowQuery},
      {"window_title", "Main", CallRoute::Refused},
      {"window_title", "other", CallRoute::Refused},
      // A query the table does not grant, and names that only look like one: the program's to refuse.
      {"window_is_maximized", "main", CallRoute::Refused},
      {"window_close", "main", CallRoute::ProgramCommand},
      {"Window_title", "main", CallRoute::ProgramCommand},
  };
  for (const auto& c : cases) EXPECT_EQ(route_page_call(c.name, c.window, grants), c.route) << c.name << " " << c.window;
}

TEST(PageScripts, TextReachesThePageAsStringLiteralsOnly) {
  const std::string event = event_delivery_script("macro-state", "{\"id\":\"a\\\"b\u2028\u00e9\",\"running\":true}");
  EXPECT_EQ(event.find("\u2028"), std::string::npos);
  EXPECT_NE(event.find("\\u2028"), std::string::npos);
  EXPECT_NE(event.find("s.dispatch(\"macro-state\",\"{\\\"id\\\":"), std::string::npos) << event;

  const std::string prelude = page_prelude_script("h\"u'd\u2028", "null");
  EXPECT_NE(prelude.find("label: \"h\\\"u'd\\u2028\""), std::string::npos) << prelude;
}

TEST(PageScripts, TheShellAddsOnlyItsChannelAndItsOwnAdditions) {
  const std::string prelude = page_prelude_script("main", "SEND_EXPRESSION", "AFTER_PUBLISHING");
  const auto send = prelude.find("const send = SEND_EXPRESSION;");
  const auto published = prelude.find("Object.defineProperty(window, \"__QM_SHELL__\"");
  const auto after = prelude.find("AFTER_PUBLISHING");
  ASSERT_NE(send, std::string::npos);
  ASSERT_NE(published, std::string::npos);
  ASSERT_NE(after, std::string::npos);
  EXPECT_LT(send, published);
  EXPECT_LT(published, after);
  // The page owns the subscriptions: the shell installs no event registry of its own.
  EXPECT_EQ(prelude.find("dispatch"), std::string::npos);
  EXPECT_EQ(prelude.find("listen"), std::string::npos);
}

TEST(PageCall, OneWordingForTheShellsOwnRefusals) {
  EXPECT_EQ(command_not_found_error("stop_all "), "command \"stop_all \" not found");
  EXPECT_EQ(command_not_allowed_error("window_title", "other"), "command \"window_title\" not allowed on window \"other\"");
}
