// The Cairo canvas's polyline, which draws the spectrum's curves straight into the pixels:
// coverage across the line, the clip, the scale and translation, and joins blended once.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "framework/gui/cairo_canvas.h"

namespace tovik_ui_test {
namespace {

using tovik::gui::IColor;
using tovik::gui::IRECT;

struct Frame {
  explicit Frame(float scale = 1.f, int w = 40, int h = 40) : canvas(tovik::gui::CreateCairoCanvas()) {
    canvas->BeginFrame(w, h, scale);
  }
  // Alpha of the device pixel (x, y) after EndFrame.
  int Alpha(int x, int y) {
    int w = 0, h = 0, stride = 0;
    const unsigned char* p = canvas->Pixels(&w, &h, &stride);
    const auto* row = reinterpret_cast<const std::uint32_t*>(p + y * stride);
    return int(row[x] >> 24);
  }
  std::unique_ptr<tovik::gui::ICanvas> canvas;
};

void Polyline(tovik::gui::ICanvas& c, std::initializer_list<float> pts, IColor colour,
              float width = 1.5f) {
  std::vector<float> xs, ys;
  for (auto it = pts.begin(); it != pts.end(); it += 2) xs.push_back(*it), ys.push_back(*(it + 1));
  c.DrawPolyline(colour, xs.data(), ys.data(), int(xs.size()), width);
}

TEST(Polyline, CoverageAcrossAHorizontalLine) {
  Frame f;
  Polyline(*f.canvas, {5, 10.5f, 30, 10.5f}, IColor(255, 255, 0, 0));
  f.canvas->EndFrame();
  // Width 1.5 centred on the middle of row 10: full there, a quarter on each neighbour.
  EXPECT_EQ(f.Alpha(15, 10), 255);
  EXPECT_NEAR(f.Alpha(15, 9), 64, 1);
  EXPECT_NEAR(f.Alpha(15, 11), 64, 1);
  EXPECT_EQ(f.Alpha(15, 8), 0);
  EXPECT_EQ(f.Alpha(15, 12), 0);
  // Round caps: the end reaches 0.75 past the last point, fading over a pixel.
  EXPECT_EQ(f.Alpha(30, 10), 191);
  EXPECT_EQ(f.Alpha(32, 10), 0);
}

TEST(Polyline, StaysInsideTheClip) {
  Frame f;
  f.canvas->ClipToRect(IRECT(10, 0, 20, 40));
  Polyline(*f.canvas, {0, 20.5f, 40, 20.5f}, IColor(255, 255, 255, 255));
  f.canvas->EndFrame();
  EXPECT_EQ(f.Alpha(9, 20), 0);
  EXPECT_EQ(f.Alpha(10, 20), 255);
  EXPECT_EQ(f.Alpha(19, 20), 255);
  EXPECT_EQ(f.Alpha(20, 20), 0);
}

TEST(Polyline, FollowsScaleAndTranslation) {
  Frame f(2.f);
  f.canvas->PathTransformTranslate(3, 4);
  // Logical y 1.25 + 4 = 5.25 -> device 10.5; width 1.5 -> 3 device pixels.
  Polyline(*f.canvas, {0, 1.25f, 10, 1.25f}, IColor(255, 0, 0, 255));
  f.canvas->EndFrame();
  EXPECT_EQ(f.Alpha(15, 9), 255);
  EXPECT_EQ(f.Alpha(15, 10), 255);
  EXPECT_EQ(f.Alpha(15, 11), 255);
  EXPECT_EQ(f.Alpha(15, 13), 0);
  // The start is at device x 6; its round cap reaches 1.5 further, half covering pixel 4.
  EXPECT_EQ(f.Alpha(3, 10), 0);
  EXPECT_EQ(f.Alpha(4, 10), 128);
  EXPECT_EQ(f.Alpha(8, 10), 255);
}

TEST(Polyline, JoinsAreBlendedOnce) {
  Frame f;
  // A half-transparent V: where its two segments meet, the pixel is covered once.
  Polyline(*f.canvas, {5, 5, 20.5f, 30.5f, 35, 5}, IColor(128, 255, 255, 255), 3.f);
  f.canvas->EndFrame();
  EXPECT_EQ(f.Alpha(20, 30), 128);
  EXPECT_EQ(f.Alpha(20, 29), 128);
}

}  // namespace
}  // namespace tovik_ui_test
