/*
 * Decodes an in-memory image with stb_image, always asking for four channels. It then repacks each
 * RGBA pixel into premultiplied ARGB32 inside a shared BitmapData. On any failure, the returned
 * bitmap keeps only its name.
 */
#include "framework/gui/bitmap.h"

#include <limits>

#include "stb_image.h"

namespace tovik::gui {

IBitmap DecodeBitmap(const unsigned char* bytes, std::size_t size, const std::string& name) {
  IBitmap out;
  out.name = name;
  // stb takes an int length, so larger buffers are refused.
  if (bytes == nullptr || size == 0 || size > std::size_t(std::numeric_limits<int>::max()))
    return out;
  int w = 0, h = 0, channels = 0;
  unsigned char* rgba = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
  if (rgba == nullptr) return out;
  auto data = std::make_shared<BitmapData>();
  data->width = w;
  data->height = h;
  data->pixels.resize(std::size_t(w) * std::size_t(h));
  const unsigned char* p = rgba;
  for (std::uint32_t& px : data->pixels) {
    const std::uint32_t a = p[3];
    // Rounded premultiply: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    const auto pm = [a](std::uint32_t c) { return (c * a + 127u) / 255u; };
    px = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
    p += 4;
  }
  stbi_image_free(rgba);
  out.data = std::move(data);
  out.w = w;
  out.h = h;
  return out;
}

}  // namespace tovik::gui
