#include "config/packaged_config.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "config/app_identity.hpp"
#include "config/page_assets.hpp"
#include "shell/gtk/page_assets.hpp"

using namespace qm;

TEST(PackagedConfig, TheWindowMainAsTheProgramOpensIt) {
  const auto config = config::build_generated_context({});
  EXPECT_EQ(config.product_name, "Quenloria Macros");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.identifier, "com.quenloria.macros");
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Quenloria Macros");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(1100.0, 720.0));
  EXPECT_EQ(main.min_width, 960.0);
  EXPECT_EQ(main.min_height, 640.0);
  EXPECT_FALSE(main.max_width || main.max_height);
  EXPECT_TRUE(main.centered && main.resizable && main.maximizable && main.minimizable && main.closable);
  EXPECT_TRUE(main.focused && main.visible && main.transparent && main.shadow);
  EXPECT_FALSE(main.decorations || main.skip_taskbar || main.always_on_top || main.file_drop || main.zoom_hotkeys);
  EXPECT_EQ(main.theme, shell::Theme::Dark);
  EXPECT_EQ(config.package.package_name, "quenloria-macros");
  EXPECT_EQ(std::tuple(config.package.major, config.package.minor, config.package.patch), std::tuple(1u, 0u, 0u));
  EXPECT_TRUE(config.package.pre.empty() && config.package.build.empty());
  // No page file, no logo: the program goes on without a window icon.
  EXPECT_FALSE(config.window_icon);
}

TEST(PackagedConfig, BothWindowsAndOnlyThemMayMakeTheGrantedQueries) {
  const auto grants = config::page_grants();
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0].windows, (std::vector<std::string>{"hud", "main"}));
  for (const auto& command : grants[0].commands) {
    EXPECT_EQ(command.rfind("plugin:window|", 0), 0u) << command;
    for (const char* changing : {"close", "minimize", "hide", "show", "set_", "start_dragging", "create"})
      EXPECT_EQ(command.find(changing), std::string::npos) << command;
  }
}

TEST(PackagedConfig, VersionTexts) {
  struct Case {
    const char* text;
    bool valid;
    std::uint32_t major, minor, patch;
    const char* pre;
    const char* build;
  } cases[] = {
      {"1.0.0", true, 1, 0, 0, "", ""},
      {"12.3.45-beta.1+exp.sha", true, 12, 3, 45, "beta.1", "exp.sha"},
      {"1.2.3+7", true, 1, 2, 3, "", "7"},
      {"1.2", false}, {"1.2.3.4", false}, {"a.b.c", false}, {"1..3", false}, {"1.2.3-", false}, {"", false},
      {"1.2.99999999999", false},
  };
  for (const auto& c : cases) {
    auto v = config::parse_version(c.text);
    ASSERT_EQ(v.has_value(), c.valid) << c.text;
    if (!v) continue;
    EXPECT_EQ(std::tuple(v->major, v->minor, v->patch), std::tuple(c.major, c.minor, c.patch)) << c.text;
    EXPECT_EQ(v->pre, c.pre);
    EXPECT_EQ(v->build, c.build);
  }
}

#ifdef QM_FIXTURE_PAGE_DIR
TEST(EmbeddedAssets, EveryFileIsEmbeddedUnderItsAbsolutePathAndComesBackByteExact) {
  const auto assets = config::embedded_page_assets();
  const char* files[] = {"/index.html", "/assets/fixture-A1b2C3d4.js", "/assets/fixture-E5f6G7h8.css", "/macros_logo.png"};
  EXPECT_EQ(assets.entries.size(), std::size(files));
  for (const char* path : files) {
    const auto* entry = assets.find(path);
    ASSERT_NE(entry, nullptr) << path;
    std::ifstream in(std::string(QM_FIXTURE_PAGE_DIR) + path, std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(shell::decompress_asset(*entry), file.str()) << path;
  }
  EXPECT_EQ(assets.find("/index.htm"), nullptr);
  EXPECT_EQ(assets.find("index.html"), nullptr);
}

TEST(EmbeddedAssets, TheWindowIconIsTheLogoAsRgbaRows) {
  const auto config = config::build_generated_context(config::embedded_page_assets());
  ASSERT_TRUE(config.window_icon);
  const auto& icon = *config.window_icon;
  EXPECT_EQ(icon.width, 128u);
  EXPECT_EQ(icon.height, 128u);
  ASSERT_EQ(icon.pixels.size(), 128u * 128u * 4u);
  // The stand-in logo: a blue disc (0x54, 0xa2, 0xff) on a clear square.
  const auto* centre = &icon.pixels[(64 * 128 + 64) * 4];
  EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{0x54, 0xa2, 0xff, 255}));
  EXPECT_EQ(icon.pixels[3], 0);  // the corner stays see-through
}
#endif
