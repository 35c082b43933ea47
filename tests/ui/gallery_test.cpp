/*
 * Runs each gallery scene as a parameterised test. Each test renders its scene at screen scale 1
 * and compares it with the committed PNG, and when they do not match it writes the render to the
 * working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/gui/png_writer.h"
#include "gallery.h"

namespace tovik_ui::test {
namespace {

class Gallery : public ::testing::TestWithParam<GalleryScene> {};

TEST_P(Gallery, MatchesTheCommittedImage) {
  const GalleryScene& scene = GetParam();
  // The golden directory comes from the TOVIK_GALLERY_DIR macro.
  const std::string golden = std::string(TOVIK_GALLERY_DIR) + "/" + scene.name + ".png";
  ASSERT_TRUE(std::filesystem::exists(golden))
      << golden << " is missing; write the gallery with the editor_gallery tool (README)";
  auto editor = RenderScene(scene);
  std::string error;
  const GalleryComparison c = CompareWithPng(*editor, golden, &error);
  ASSERT_TRUE(error.empty()) << error;
  // Matches allows 0.1% of pixels over the tolerance: at 1400 x 700 that is 980 pixels.
  if (!c.Matches()) {
    // Keep the render beside the build for a look.
    const std::string render = std::string(scene.name) + "-render.png";
    tovik::gui::WriteCanvasPng(*editor->g().GetCanvas(), render);
    ADD_FAILURE() << scene.name << ": " << c.differingPixels << " of " << c.totalPixels
                  << " pixels differ (largest channel difference " << c.largestChannelDifference
                  << ", size " << (c.sameSize ? "same" : "different") << "); render written to "
                  << std::filesystem::absolute(render);
  }
}

INSTANTIATE_TEST_SUITE_P(Editor, Gallery, ::testing::ValuesIn(GalleryScenes()),
                         [](const auto& info) {
                           // Test names may not contain hyphens, so editor-100 becomes editor_100.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace tovik_ui::test
