#include "shell/page_assets.hpp"

#include <random>

#include <brotli/encode.h>
#include <gtest/gtest.h>

using namespace qm::shell;

namespace {

std::vector<std::uint8_t> compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

AssetTable::Entry entry_of(const std::vector<std::uint8_t>& bytes) { return {"/x", bytes.data(), bytes.size()}; }

}  // namespace

TEST(PageAssets, AnEntryDecompressesToTheWholeFile) {
  std::mt19937 random(7);
  std::string noise(300'000, '\0');
  for (auto& c : noise) c = static_cast<char>(random());
  for (const std::string& file : {std::string(), std::string("<!doctype html>\n"), noise}) {
    auto stream = compress(file);
    EXPECT_EQ(decompress_asset(entry_of(stream)), file) << file.size();
  }
}

TEST(PageAssets, ABrokenStreamIsNoFile) {
  auto stream = compress(std::string(10'000, 'a') + "tail");
  auto cut = stream;
  cut.resize(cut.size() / 2);
  auto extra = stream;
  extra.push_back(0);
  std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff};
  for (const auto& bad : {cut, extra, garbage}) EXPECT_FALSE(decompress_asset(entry_of(bad)));
}

TEST(PageAssets, MediaTypesLetModuleScriptsRun) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-CMAN5xFt.js", "text/javascript"},
      {"/assets/index-D4qAAu_5.css", "text/css"},
      {"/macros_logo.png", "image/png"},
      {"/assets/inter-latin-400-normal-C38fXH4l.woff2", "font/woff2"},
      {"/assets/inter-latin-400-normal-C38fXH4l.woff", "font/woff"},
      {"/README", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_type_for(c.path), c.type) << c.path;
}
