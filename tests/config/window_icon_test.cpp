// Run under Wine by scripts/test-windows-icon.sh: the icon loader against this executable's own
// resources, which are the program's.
#include <windows.h>

#include <gtest/gtest.h>

#include "config/win32/window_icon_resource.hpp"
#include "config/window_icon.hpp"

using namespace qm::config;

TEST(WindowIcon, LoadsTheApplicationIconAtTheLargeIconSizeWithItsAlpha) {
  auto icon = load_window_icon({});
  ASSERT_TRUE(icon);
  const int side = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(side));
  EXPECT_EQ(icon->pixels.size(), std::size_t{icon->width} * icon->height * 4);
  bool clear = false, opaque = false;
  for (std::size_t i = 3; i < icon->pixels.size(); i += 4) {
    clear = clear || icon->pixels[i] == 0;
    opaque = opaque || icon->pixels[i] == 255;
  }
  EXPECT_TRUE(clear && opaque) << "the logo's see-through corners and opaque centre survive";
}

TEST(WindowIcon, AnyAskedSizeComesBackWithFourBytesPerPixel) {
  for (int side : {16, 32, 48, 256}) {
    auto icon = load_window_icon_resource(GetModuleHandleW(nullptr), 32512, side, side);
    ASSERT_TRUE(icon) << side;
    EXPECT_EQ(icon->width, static_cast<std::uint32_t>(side));
    EXPECT_EQ(icon->height, static_cast<std::uint32_t>(side));
    EXPECT_EQ(icon->pixels.size(), static_cast<std::size_t>(side) * side * 4);
  }
}

TEST(WindowIcon, AMissingIconIsNoIcon) {
  EXPECT_FALSE(load_window_icon_resource(GetModuleHandleW(nullptr), 4242, 32, 32));
}
