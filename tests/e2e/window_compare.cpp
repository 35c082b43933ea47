/*
 * Compares a captured window with ARGB pixels, taken either from a render in memory or from a
 * decoded PNG. It counts pixels whose worst colour channel differs by more than a tolerance, and
 * it can write a capture as a PNG. compareWithPng decodes the file and passes it to compareImage
 * with rows packed tightly.
 */
#include "window_compare.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "framework/gui/bitmap.h"
#include "framework/gui/png_writer.h"

namespace tovik::e2e {

ImageDifference compareImage(const host::WindowImage& image, const std::uint32_t* argb, int width, int height,
                             int strideBytes, int channelTolerance) {
  ImageDifference d;
  d.sameSize = image.width == width && image.height == height;
  // When the sizes differ, the function returns with every count left at zero.
  if (!d.sameSize) return d;
  d.totalPixels = long(width) * height;
  const auto* bytes = reinterpret_cast<const unsigned char*>(argb);
  for (int y = 0; y < height; ++y) {
    // Source rows are strideBytes apart, while the capture is packed at width words per row.
    const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + std::size_t(y) * strideBytes);
    const std::uint32_t* shown = image.argb.data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      int worst = 0;
      // Shifts 0, 8 and 16 compare blue, green and red. Example: 0xFF102030 against 0x00102533
      // gives a worst difference of 5 in green, which counts as differing at tolerance 4.
      for (int shift = 0; shift < 24; shift += 8)  // the window has no alpha
        worst = std::max(worst, std::abs(int((row[x] >> shift) & 0xff) - int((shown[x] >> shift) & 0xff)));
      d.largestChannelDifference = std::max(d.largestChannelDifference, worst);
      if (worst > channelTolerance) ++d.differingPixels;
    }
  }
  return d;
}

ImageDifference compareWithPng(const host::WindowImage& image, const std::string& path, int channelTolerance) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A missing file yields no bytes; decoding then fails the IsValid check and the function throws.
  const gui::IBitmap png = gui::DecodeBitmap(bytes.data(), bytes.size(), path);
  if (!png.IsValid()) throw std::runtime_error("cannot read " + path);
  return compareImage(image, png.data->pixels.data(), png.data->width, png.data->height,
                      png.data->width * 4, channelTolerance);
}

bool savePng(const host::WindowImage& image, const std::string& path) {
  std::error_code ec;
  // A failure to create the folder is ignored here; only WritePng's result is reported.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return gui::WritePng(path, reinterpret_cast<const unsigned char*>(image.argb.data()), image.width, image.height,
                       image.width * 4);
}

}  // namespace tovik::e2e
