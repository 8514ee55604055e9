#include "config/icon_pixels.hpp"

#include <gtest/gtest.h>

using namespace qm::config;

TEST(IconPixels, SidesOfZeroOrBelowBecome32) {
  EXPECT_EQ(icon_size_from_metrics(32, 32), std::pair(32, 32));
  EXPECT_EQ(icon_size_from_metrics(48, 64), std::pair(48, 64));
  EXPECT_EQ(icon_size_from_metrics(0, -4), std::pair(32, 32));
  EXPECT_EQ(icon_size_from_metrics(-1, 40), std::pair(32, 40));
}

TEST(IconPixels, AnIconWithoutAlphaTakesItFromItsMaskBlackMeaningOpaque) {
  // Two pixels, blue-green-red-alpha, no alpha at all.
  const std::vector<std::uint8_t> color{1, 2, 3, 0, 4, 5, 6, 0};
  const std::vector<std::uint8_t> mask{0, 0, 0, 0, 255, 255, 255, 0};
  auto image = icon_to_rgba(2, 1, color, &mask);
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 0}));
}

TEST(IconPixels, OnePixelWithAlphaKeepsEveryAlphaAsStoredAndTheMaskIsIgnored) {
  const std::vector<std::uint8_t> color{1, 2, 3, 0, 4, 5, 6, 7};
  const std::vector<std::uint8_t> mask{0, 0, 0, 0, 0, 0, 0, 0};
  auto image = icon_to_rgba(2, 1, color, &mask);
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 1u);
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{3, 2, 1, 0, 6, 5, 4, 7}));
}
