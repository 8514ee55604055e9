#include "config/packaged_config.hpp"
#include "shell/page_contract.hpp"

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
  for (const auto& command : grants[0].commands) EXPECT_TRUE(shell::is_window_query(command)) << command;
  EXPECT_EQ(grants[0].commands.size(), shell::kWindowQueries.size());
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
