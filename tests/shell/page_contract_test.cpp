// The contract between a page and every shell: the prelude, event delivery, page calls and routing.
#include "shell/page_contract.hpp"

#include <gtest/gtest.h>

#include "shell/command_arguments.hpp"

using namespace qm::shell;

TEST(PageCall, ReadsTheNameAndAnObjectOfArguments) {
  auto ok = parse_page_call(R"({"cmd":"save_macros","args":"{\"macros\":[]}"})");
  ASSERT_TRUE(std::holds_alternative<PageCall>(ok));
  EXPECT_EQ(std::get<PageCall>(ok).name, "save_macros");
  EXPECT_EQ(std::get<PageCall>(ok).args, nlohmann::json::parse(R"({"macros":[]})"));

  auto bare = parse_page_call(R"({"cmd":"stop_all"})");
  ASSERT_TRUE(std::holds_alternative<PageCall>(bare));
  EXPECT_EQ(std::get<PageCall>(bare).args, nlohmann::json::object());

  const char* refused[] = {
      "not json", "[]", R"({"args":"{}"})", R"({"cmd":7})", R"({"cmd":"x","args":{}})",
      R"({"cmd":"x","args":"[1]"})", R"({"cmd":"x","args":"{"})", R"({"cmd":"x","args":"null"})",
  };
  for (const char* message : refused) EXPECT_TRUE(std::holds_alternative<std::string>(parse_page_call(message))) << message;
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
