// The editor's sizing with the host: the worked examples, and the two promises hosts rely on
// over a sweep of sizes and screen scales: an adjusted size adjusts to itself, and it is a size
// the editor takes exactly.
#include <gtest/gtest.h>

#include "plugin/editor_sizing.h"

namespace tovik {
namespace {

struct Example {
  std::uint32_t w, h;
  float screen;
  std::uint32_t wantW, wantH;
};

TEST(EditorSizing, WorkedExamples) {
  const Example examples[] = {
      {2800, 700, 1.f, 1400, 700},   // ratios 2 and 1: the smaller wins
      {700, 700, 1.f, 910, 455},     // 0.5 clamps to 0.65
      {4000, 4000, 1.f, 2100, 1050}, // clamps to 1.5
      {1050, 525, 2.f, 1820, 910},   // 0.375 clamps to 0.65, times screen scale 2
      {1001, 500, 1.f, 1000, 500},
      {1400, 700, 1.f, 1400, 700},
      {2100, 1050, 1.f, 2100, 1050},
      {2800, 1400, 2.f, 2800, 1400},
      {1, 1, 1.f, 910, 455},
      {0, 0, 1.f, 910, 455},
      {4294967295u, 4294967295u, 1.f, 2100, 1050},
      {1400, 700, 0.f, 1400, 700},    // no usable screen scale counts as 1
      {1400, 700, -2.f, 1400, 700},
  };
  for (const auto& e : examples) {
    const EditorSize got = adjustEditorSize(e.w, e.h, e.screen);
    EXPECT_EQ(got.width, e.wantW) << e.w << "x" << e.h << " at " << e.screen;
    EXPECT_EQ(got.height, e.wantH) << e.w << "x" << e.h << " at " << e.screen;
  }
}

TEST(EditorSizing, PhysicalSizeForgivesFloatError) {
  EXPECT_EQ(editorPhysicalPixels(1400, 0.65f, 1.f), 910);
  EXPECT_EQ(editorPhysicalPixels(700, 0.65f, 1.f), 455);
  EXPECT_EQ(editorPhysicalPixels(1400, 0.65f, 2.f), 1820);
  EXPECT_EQ(editorPhysicalPixels(1400, 1.5f, 1.f), 2100);
  EXPECT_EQ(editorPhysicalPixels(1400, 1.f, 1.5f), 2100);
  EXPECT_EQ(editorPhysicalPixels(1400, 0.7f, 1.25f), 1225);
}

// Hosts adjust an adjusted size again and expect it unchanged; some drop plug-ins that fail.
TEST(EditorSizing, AdjustingIsIdempotentForEverySizeAndScale) {
  const float scales[] = {0.5f, 0.75f, 1.f, 1.0043846f, 1.05f, 1.1f, 1.25f, 4.f / 3.f,
                          1.5f, 1.75f, 2.f, 2.25f, 2.5f, 3.f};
  for (float s : scales) {
    int failures = 0;
    for (std::uint32_t w = 0; w <= 6400 && failures < 5; w += 7) {
      for (std::uint32_t h = 0; h <= 3300 && failures < 5; h += 11) {
        const EditorSize once = adjustEditorSize(w, h, s);
        const EditorSize twice = adjustEditorSize(once.width, once.height, s);
        if (twice.width != once.width || twice.height != once.height) {
          ++failures;
          ADD_FAILURE() << w << "x" << h << " at " << s << " -> " << once.width << "x"
                        << once.height << " -> " << twice.width << "x" << twice.height;
        }
      }
    }
  }
}

// Every size the editor can take exactly (each row count at each scale) is its own adjustment,
// so a grip drag that ends anywhere survives a host that adjusts what it was asked for.
TEST(EditorSizing, EveryExactSizeIsItsOwnAdjustment) {
  for (float s : {0.75f, 1.f, 1.05f, 1.25f, 1.5f, 2.f, 3.f}) {
    for (int rows = 455; rows <= 1050; ++rows) {
      const float draw = float(rows) / 700.f;
      const auto w = std::uint32_t(editorPhysicalPixels(kEditorWidth, draw, s));
      const auto h = std::uint32_t(editorPhysicalPixels(kEditorHeight, draw, s));
      const EditorSize a = adjustEditorSize(w, h, s);
      ASSERT_EQ(a.width, w) << rows << " rows at " << s;
      ASSERT_EQ(a.height, h) << rows << " rows at " << s;
    }
  }
}

// Any size a host can pass, at any screen scale, gives an editor size within the scale limits
// (the sanitizer build also checks that no step overflows).
TEST(EditorSizing, ExtremeRequestsStayWithinTheLimits) {
  constexpr std::uint32_t kMax = 0xffffffffu;
  const std::pair<std::uint32_t, std::uint32_t> requests[] = {
      {0, 0}, {1400, 0x80000000u}, {0x80000000u, 700}, {kMax, kMax}, {0, kMax}, {kMax, 0}};
  for (float s : {1.f, 0.5f, 4.f, 1e-30f, 3e38f}) {
    for (auto [w, h] : requests) {
      const EditorSize a = adjustEditorSize(w, h, s);
      EXPECT_GE(a.drawScale, 0.65f - 1e-6f) << w << "x" << h << " at " << s;
      EXPECT_LE(a.drawScale, 1.5f + 1e-6f) << w << "x" << h << " at " << s;
    }
  }
  EXPECT_EQ(adjustEditorSize(1400, 0x80000000u, 1.f).height, 700u);
  EXPECT_EQ(adjustEditorSize(kMax, kMax, 1.f).height, 1050u);
  EXPECT_EQ(adjustEditorSize(0x80000000u, 1400, 2.f).width, 2800u);
}

}  // namespace
}  // namespace tovik
