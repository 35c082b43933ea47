// Screenshots of the real window: compared with an off-screen render or a PNG, and saved.
#pragma once

#include <cstdint>
#include <string>

#include "host/lib/editor_window.h"

namespace tovik::e2e {

struct ImageDifference {
  bool sameSize = false;
  long differingPixels = 0;  // pixels with a channel off by more than the tolerance
  long totalPixels = 0;
  int largestChannelDifference = 0;
};

// `argb` rows of opaque 0xAARRGGBB words, `stride` bytes apart.
ImageDifference compareImage(const host::WindowImage& image, const std::uint32_t* argb, int width, int height,
                             int strideBytes, int channelTolerance);
// Against a PNG file; throws std::runtime_error when it cannot be read.
ImageDifference compareWithPng(const host::WindowImage& image, const std::string& path, int channelTolerance);
// Writes the image as a PNG (creating the folder); false when it cannot.
bool savePng(const host::WindowImage& image, const std::string& path);

}  // namespace tovik::e2e
