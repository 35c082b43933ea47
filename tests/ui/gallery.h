#pragma once
// The golden gallery: the whole editor rendered off-screen in the states a person checks by
// eye. The committed images live in docs/editor/<name>.png; gallery_test compares fresh
// renders with them, and the editor_gallery tool writes them anew.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "editor_fixture.h"

namespace tovik_ui::test {

struct GalleryScene {
  const char* name;     // file name without ".png"
  const char* caption;  // one line for the README
  float drawScale;
  void (*setup)(Editor& editor);
};

const std::vector<GalleryScene>& GalleryScenes();

// For test names and failure messages.
inline void PrintTo(const GalleryScene& scene, std::ostream* os) { *os << scene.name; }

// Opens an editor at the scene's scale (on a screen of the given scale), puts it in the scene's
// state and repaints it all.
std::unique_ptr<Editor> RenderScene(const GalleryScene& scene, float screenScale = 1.f);

// Pixels that may differ between a render and its golden image: a pixel counts as different
// when any channel is off by more than kGalleryChannelTolerance, and a render matches when
// no more than kGalleryPixelFraction of its pixels differ.
inline constexpr int kGalleryChannelTolerance = 8;
inline constexpr double kGalleryPixelFraction = 0.001;

struct GalleryComparison {
  bool sameSize = false;
  long differingPixels = 0;
  long totalPixels = 0;
  int largestChannelDifference = 0;
  bool Matches() const {
    return sameSize && differingPixels <= static_cast<long>(kGalleryPixelFraction * totalPixels);
  }
};

// Compares the editor's last frame with a PNG file; `error` is set when it cannot be read.
GalleryComparison CompareWithPng(const Editor& editor, const std::string& path, std::string* error);

}  // namespace tovik_ui::test
