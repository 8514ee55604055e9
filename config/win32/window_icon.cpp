#include "config/window_icon.hpp"

#include <windows.h>

#include "config/icon_pixels.hpp"
#include "config/win32/window_icon_resource.hpp"

namespace qm::config {
namespace {

// The bitmap's pixels as 32-bit rows from top to bottom; nothing unless every row was read.
std::optional<std::vector<std::uint8_t>> read_bits(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) != height)
    return std::nullopt;
  return pixels;
}

}  // namespace

std::optional<shell::RgbaImage> load_window_icon_resource(HMODULE module, int resource_id, int width, int height) {
  auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resource_id), IMAGE_ICON, width, height, 0));
  if (!icon) return std::nullopt;
  ICONINFO parts{};
  std::optional<shell::RgbaImage> image;
  if (GetIconInfo(icon, &parts)) {
    // A monochrome icon has no colour bitmap and is refused.
    if (parts.hbmColor) {
      HDC dc = GetDC(nullptr);
      if (dc) {
        auto color = read_bits(dc, parts.hbmColor, width, height);
        std::optional<std::vector<std::uint8_t>> mask;
        if (color && parts.hbmMask) mask = read_bits(dc, parts.hbmMask, width, height);
        bool no_alpha = true;
        if (color)
          for (std::size_t i = 3; i < color->size(); i += 4) no_alpha = no_alpha && (*color)[i] == 0;
        if (color && (!no_alpha || mask))
          image = icon_to_rgba(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(*color),
                               mask ? &*mask : nullptr);
        ReleaseDC(nullptr, dc);
      }
    }
    if (parts.hbmColor) DeleteObject(parts.hbmColor);
    if (parts.hbmMask) DeleteObject(parts.hbmMask);
  }
  DestroyIcon(icon);
  return image;
}

std::optional<shell::RgbaImage> load_window_icon(const shell::AssetTable&) {
  auto [width, height] = icon_size_from_metrics(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
  return load_window_icon_resource(GetModuleHandleW(nullptr), 32512, width, height);
}

}  // namespace qm::config
