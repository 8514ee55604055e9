#include "config/packaged_config.hpp"
#include "shell/page_contract.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "config/app_identity.hpp"
#include "config/page_assets.hpp"
#include "shell/page_assets.hpp"

using namespace qm;

namespace {
std::string size_text(double width, double height) {
  std::ostringstream text;
  text << width << " x " << height;
  return text.str();
}
}  // namespace

// Only the values that other parts hold copies of and find the program by; the rest is the shells'
// to act on, and the program's own tests check the window they open.
TEST(PackagedConfig, TheValuesOtherPartsFindTheProgramBy) {
  const auto config = config::build_generated_context({});
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& main = config.windows[0];
  struct Row {
    const char* what;
    std::string value;
    const char* expected;
    const char* read_by;
  };
  const Row rows[] = {
      {"label", main.label, "main", "the engine, the page and the grants name the window by it"},
      {"title", main.title, "Quenloria Macros", "the program's tests and the Windows stand-in's check find the window by it"},
      {"product name", config.product_name, "Quenloria Macros", "the program's tests find its message boxes by it"},
      {"size", size_text(main.width, main.height), "1100 x 720", "the page's layout tests and the stand-in's check"},
      {"smallest size", size_text(main.min_width.value_or(0), main.min_height.value_or(0)), "960 x 640",
       "the page's smallest layout and the stand-in's check"},
      {"page", main.page, "index.html", "the embedded asset table's entry page"},
      {"identifier", config.identifier, "com.quenloria.macros", "the folders of the users' data are named by it"},
      {"decorations", main.decorations ? "on" : "off", "off", "the page draws the window's header itself"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.value, row.expected) << row.what << ", which " << row.read_by;
}

// No page file, no logo: the program goes on without a window icon.
TEST(PackagedConfig, WithoutALogoTheWindowHasNoIcon) {
  EXPECT_FALSE(config::build_generated_context({}).window_icon);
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
