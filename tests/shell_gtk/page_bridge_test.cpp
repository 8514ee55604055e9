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
