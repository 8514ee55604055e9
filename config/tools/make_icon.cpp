// Makes the Windows icon file from the logo: one 32-bit PNG image for each of 16, 24, 32, 48, 64 and
// 256 pixels, in the icon-file layout. Run by scripts/make-icons.sh when the logo changes; the
// Windows build compiles the file it writes into the executable's resources.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qm-make-icon <logo.png|logo.svg> <out.ico>\n");
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* logo = gdk_pixbuf_new_from_file(argv[1], &error);
  if (!logo) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], error->message);
    return 1;
  }
  const int sizes[] = {16, 24, 32, 48, 64, 256};
  std::vector<std::string> images;
  for (int size : sizes) {
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(logo, size, size, GDK_INTERP_HYPER);
    if (!gdk_pixbuf_get_has_alpha(scaled)) {
      GdkPixbuf* with_alpha = gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
      g_object_unref(scaled);
      scaled = with_alpha;
    }
    gchar* png = nullptr;
    gsize length = 0;
    if (!gdk_pixbuf_save_to_buffer(scaled, &png, &length, "png", &error, nullptr)) {
      std::fprintf(stderr, "cannot encode %d px: %s\n", size, error->message);
      return 1;
    }
    images.emplace_back(png, length);
    g_free(png);
    g_object_unref(scaled);
  }
  std::string ico;
  put16(ico, 0);
  put16(ico, 1);  // an icon
  put16(ico, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    ico += static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]);  // 0 stands for 256
    ico += static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]);
    ico += '\0';  // no palette
    ico += '\0';
    put16(ico, 1);   // planes
    put16(ico, 32);  // bits per pixel
    put32(ico, static_cast<std::uint32_t>(images[i].size()));
    put32(ico, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) ico += image;
  std::ofstream(argv[2], std::ios::binary) << ico;
  g_object_unref(logo);
  return 0;
}
