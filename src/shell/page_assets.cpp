#include "shell/page_assets.hpp"

#include <array>
#include <memory>

#include <brotli/decode.h>

namespace qm::shell {

std::optional<std::string> decompress_asset(const AssetTable::Entry& entry) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  std::size_t in_left = entry.size;
  const std::uint8_t* in = entry.data;
  for (;;) {
    std::size_t out_left = chunk.size();
    std::uint8_t* next_out = chunk.data();
    auto result = BrotliDecoderDecompressStream(decoder.get(), &in_left, &in, &out_left, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - out_left);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is not one brotli stream.
      if (in_left != 0) return std::nullopt;
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // an error, or the stream ends before it is complete
  }
}

std::string_view media_type_for(std::string_view path) {
  struct Kind {
    std::string_view ending, type;
  };
  static constexpr std::array<Kind, 14> kinds{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
  }};
  for (const auto& k : kinds)
    if (path.size() >= k.ending.size() && path.substr(path.size() - k.ending.size()) == k.ending) return k.type;
  return "application/octet-stream";
}

}  // namespace qm::shell
