#pragma once
// Images decoded from the embedded resources. An IBitmap is a cheap value: copies share the
// decoded pixels, which are freed with the last copy (the graphics context and its controls).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovik::gui {

// Decoded pixels: premultiplied ARGB32 in native byte order (what Cairo calls ARGB32),
// row stride = width * 4.
struct BitmapData {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

struct IBitmap {
  std::shared_ptr<const BitmapData> data;  // null when loading failed
  int w = 0;
  int h = 0;
  int nStates = 1;
  std::string name;  // the resource's file name

  bool IsValid() const { return data != nullptr; }
};

// Decodes a PNG held in memory (8-bit RGB or RGBA) with stb_image. Returns an invalid bitmap on
// failure.
IBitmap DecodeBitmap(const unsigned char* bytes, std::size_t size, const std::string& name);

}  // namespace tovik::gui
