#include "config/window_icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/page_assets.hpp"

namespace qm::config {
namespace {
// Big enough for window switchers on dense screens, small enough for the window-manager property.
constexpr int kIconSide = 128;
}  // namespace

std::optional<shell::RgbaImage> load_window_icon(const shell::AssetTable& assets) {
  const auto* entry = assets.find("/macros_logo.png");
  if (!entry) return std::nullopt;
  auto png = shell::decompress_asset(*entry);
  if (!png) return std::nullopt;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return std::nullopt;
  bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
              gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* decoded = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::optional<shell::RgbaImage> image;
  if (decoded) {
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(decoded, kIconSide, kIconSide, GDK_INTERP_HYPER);
    if (scaled && !gdk_pixbuf_get_has_alpha(scaled)) {
      GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
      g_object_unref(scaled);
      scaled = with_alpha;
    }
    if (scaled) {
      shell::RgbaImage rgba{kIconSide, kIconSide, {}};
      const int stride = gdk_pixbuf_get_rowstride(scaled);
      const guchar* pixels = gdk_pixbuf_read_pixels(scaled);
      rgba.pixels.reserve(std::size_t{kIconSide} * kIconSide * 4);
      for (int y = 0; y < kIconSide; ++y)
        rgba.pixels.insert(rgba.pixels.end(), pixels + y * stride, pixels + y * stride + kIconSide * 4);
      image = std::move(rgba);
      g_object_unref(scaled);
    }
  }
  g_object_unref(loader);
  return image;
}

}  // namespace qm::config
