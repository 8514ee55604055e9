#include "shell/gtk/page_bridge.hpp"

#include <gtest/gtest.h>

using namespace qm::shell;

TEST(AppAddress, OnlyTheApplicationsOwnAddressesNameAnAsset) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"quenloria://app/index.html", "/index.html"},
      {"quenloria://app/assets/index-x.js?v=1#top", "/assets/index-x.js"},
      {"quenloria://app/", "/"},
      {"quenloria://app", std::nullopt},
      {"quenloria://apple/index.html", std::nullopt},
      {"quenloria://app.evil.example/index.html", std::nullopt},
      {"http://app/index.html", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"about:blank", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(app_asset_path(c.uri), c.path) << c.uri;
  EXPECT_EQ(app_uri("index.html"), "quenloria://app/index.html");
  EXPECT_EQ(app_uri("/index.html"), "quenloria://app/index.html");
}

TEST(PageCall, BuiltInCommandsNeedAGrantForTheCallingWindowProgramCommandsNone) {
  const std::vector<Grant> grants{{{"hud", "main"}, {"plugin:window|title"}}};
  struct Case {
    const char* name;
    const char* window;
    CallRoute route;
  } cases[] = {
      {"load_state", "main", CallRoute::ProgramCommand},
      {"toggle_hud", "other", CallRoute::ProgramCommand},
      {"plugin:window|title", "main", CallRoute::Builtin},
      {"plugin:window|title", "hud", CallRoute::Builtin},
      {"plugin:window|title", "Main", CallRoute::Refused},
      {"plugin:window|title", "other", CallRoute::Refused},
      {"plugin:window|close", "main", CallRoute::Refused},
      {"plugin:shell|open", "main", CallRoute::Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(route_page_call(c.name, c.window, grants), c.route) << c.name << " " << c.window;
}

TEST(PageScripts, TextReachesThePageAsStringLiteralsOnly) {
  const std::string event = event_delivery_script("macro-state", "{\"id\":\"a\\\"b\u2028\u00e9\",\"running\":true}");
  EXPECT_EQ(event.find("\u2028"), std::string::npos);
  EXPECT_NE(event.find("\\u2028"), std::string::npos);
  EXPECT_EQ(event.rfind("window.__QM_SHELL__&&window.__QM_SHELL__.dispatch(\"macro-state\",\"{\\\"id\\\":", 0), 0u);

  const std::string prelude = page_prelude_script("h\"u'd");
  EXPECT_NE(prelude.find("label: \"h\\\"u'd\""), std::string::npos);
}
