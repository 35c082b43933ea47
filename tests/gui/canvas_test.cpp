/*
 * Tests the Cairo implementation of ICanvas by drawing into a frame and reading its ARGB pixels
 * back: fills and blending, arcs and stroke widths, clipping and transforms, text alignment and
 * scaling, bitmaps, decoding and layers. Each test starts a frame with Begin, which sets its
 * device size and scale and paints it opaque black, draws, calls EndFrame, and only then reads
 * pixels through At, Lit, InkColumns or InkRows. Rectangles are left, top, right, bottom in
 * drawing units, and the frame's scale turns those units into device pixels.
 */
#include "framework/gui/cairo_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "resources/embedded_resources.h"

namespace tovik::gui {
namespace {

// One device pixel split into its alpha, red, green and blue bytes.
struct Px {
  int a, r, g, b;
};

struct CanvasFixture : ::testing::Test {
  std::unique_ptr<ICanvas> c = CreateCairoCanvas();

  void Begin(int w, int h, float scale = 1.f) {
    c->BeginFrame(w, h, scale);
    // Colours are alpha, red, green, blue; w / scale by h / scale units is exactly the whole
    // device frame, so every pixel starts opaque black.
    c->FillRect({255, 0, 0, 0}, {0, 0, float(w) / scale, float(h) / scale});
  }
  Px At(int x, int y) const {
    int w = 0, h = 0, stride = 0;
    const unsigned char* p = c->Pixels(&w, &h, &stride);
    // Each pixel is a native-endian 32-bit word with alpha in the top byte; stride is the byte
    // length of one row.
    const std::uint32_t v =
        *reinterpret_cast<const std::uint32_t*>(p + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4);
    return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
  }
  // Only red is tested, since all ink in these tests is white or red.
  bool Lit(int x, int y, int threshold = 128) const { return At(x, y).r >= threshold; }
  // Leftmost and rightmost columns with a lit pixel in rows [y0, y1).
  std::pair<int, int> InkColumns(int y0, int y1) const {
    int w = 0, h = 0, stride = 0;
    c->Pixels(&w, &h, &stride);
    int lo = w, hi = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; ++x)
        if (Lit(x, y, 64)) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
  }
  // Topmost and bottommost rows with a lit pixel in columns [x0, x1).
  std::pair<int, int> InkRows(int x0, int x1) const {
    int w = 0, h = 0, stride = 0;
    c->Pixels(&w, &h, &stride);
    int lo = h, hi = -1;
    for (int y = 0; y < h; ++y)
      for (int x = x0; x < x1; ++x)
        if (Lit(x, y, 64)) lo = std::min(lo, y), hi = std::max(hi, y);
    return {lo, hi};
  }
  // The font is registered under its own name, which the text tests then ask for.
  void LoadRoboto() {
    auto font = findResource("Roboto-Regular.ttf");
    ASSERT_TRUE(font.has_value());
    ASSERT_TRUE(c->LoadFont("TovikFont", font->bytes.data(), font->bytes.size()));
  }
};

TEST_F(CanvasFixture, FilledRectangleCoversExactlyItsDevicePixels) {
  Begin(40, 40, 2.f);
  // Units 5..10 times scale 2 give device 10..20; the edges fall on pixel boundaries, so pixel 19
  // is fully red and pixel 20 untouched.
  c->FillRect({255, 255, 0, 0}, {5, 5, 10, 10});  // device 10..20
  c->EndFrame();
  EXPECT_EQ(At(10, 10).r, 255);
  EXPECT_EQ(At(19, 19).r, 255);
  EXPECT_EQ(At(9, 15).r, 0);
  EXPECT_EQ(At(20, 15).r, 0);
  EXPECT_EQ(At(15, 20).r, 0);
}

TEST_F(CanvasFixture, TranslucentColoursBlendOverWhatIsThere) {
  Begin(10, 10);
  c->FillRect({255, 0, 0, 200}, {0, 0, 10, 10});
  c->FillRect({128, 255, 0, 0}, {0, 0, 10, 10});
  c->EndFrame();
  const Px p = At(5, 5);
  EXPECT_EQ(p.a, 255);
  // Half-alpha red over opaque blue: red 255 * 128 / 255 = 128, blue 200 * 127 / 255 = about 99.6,
  // with alpha staying 255.
  EXPECT_NEAR(p.r, 128, 2);
  EXPECT_NEAR(p.b, 99, 2);
}

struct ArcCase {
  float a1, a2;
  int litX, litY;    // on the arc
  int darkX, darkY;  // on the circle but not on the arc
};

class ArcConvention : public CanvasFixture, public ::testing::WithParamInterface<ArcCase> {};

// Angles are degrees from twelve o'clock, increasing clockwise; for 0..90 the lit point (78, 22)
// lies at 45 degrees and about 39.6 from the centre, inside the 37..43 stroke.
TEST_P(ArcConvention, DegreesFromTwelveOClockClockwise) {
  // Circle of radius 40 round (50, 50), stroke 6 centred on the radius.
  const ArcCase& a = GetParam();
  Begin(100, 100);
  c->DrawArc({255, 255, 255, 255}, 50, 50, 40, a.a1, a.a2, 6);
  c->EndFrame();
  EXPECT_TRUE(Lit(a.litX, a.litY)) << a.a1 << ".." << a.a2;
  EXPECT_FALSE(Lit(a.darkX, a.darkY)) << a.a1 << ".." << a.a2;
}

INSTANTIATE_TEST_SUITE_P(Cases, ArcConvention,
                         ::testing::Values(ArcCase{0, 90, 78, 22, 22, 78},      // top to right
                                           ArcCase{-90, 0, 22, 22, 78, 22},     // left to top
                                           ArcCase{90, 180, 78, 78, 22, 78},    // right to bottom
                                           ArcCase{-135, 135, 50, 10, 50, 90},  // over the top
                                           ArcCase{135, -135, 50, 90, 50, 10})); // wraps clockwise through six

TEST_F(CanvasFixture, StrokesAreCentredOnThePath) {
  Begin(100, 100);
  // A stroke of 10 centred on radius 40 covers 35..45, so 44 and 36 are lit and 47 and 33 are not.
  c->DrawArc({255, 255, 255, 255}, 50, 50, 40, -180, 180, 10);  // ring 35..45
  c->DrawLine({255, 255, 255, 255}, 0, 5, 20, 5, 4);            // band y 3..7
  c->EndFrame();
  EXPECT_TRUE(Lit(50, 50 - 44));
  EXPECT_TRUE(Lit(50, 50 - 36));
  EXPECT_FALSE(Lit(50, 50 - 47));
  EXPECT_FALSE(Lit(50, 50 - 33));
  // A 4-wide line on y = 5 covers 3..7: rows 3 and 6 are inside, row 8 is outside.
  EXPECT_TRUE(Lit(10, 3));
  EXPECT_TRUE(Lit(10, 6));
  EXPECT_FALSE(Lit(10, 8));
}

TEST_F(CanvasFixture, ShapesFillWhereTheyAre) {
  Begin(100, 100);
  c->FillCircle({255, 255, 0, 0}, 20, 20, 10);
  c->FillTriangle({255, 255, 0, 0}, 60, 10, 90, 10, 60, 40);
  c->FillRoundRect({255, 255, 0, 0}, {10, 60, 90, 90}, 10);
  c->DrawRoundRect({255, 255, 0, 0}, {50, 50, 55, 55}, 0, 1);
  c->EndFrame();
  EXPECT_TRUE(Lit(20, 20));
  // (29, 29) is about 12.7 from the centre (20, 20), beyond radius 10.
  EXPECT_FALSE(Lit(29, 29));  // outside the circle, inside its box
  EXPECT_TRUE(Lit(65, 15));
  // (85, 35) lies on the far side of the hypotenuse x + y = 100.
  EXPECT_FALSE(Lit(85, 35));  // the other half of the triangle's box
  EXPECT_TRUE(Lit(50, 75));
  // (11, 61) is about 12.7 from the corner's arc centre (20, 70), beyond radius 10.
  EXPECT_FALSE(Lit(11, 61));  // rounded corner
  EXPECT_FALSE(Lit(52, 52));  // outline only
}

TEST_F(CanvasFixture, ClipLimitsDrawingAndTransformsApply) {
  Begin(100, 100);
  c->PathTransformSave();
  // The clip is set between save and restore, so it ends at the restore and the transformed fill
  // below is not clipped.
  c->ClipToRect({0, 0, 50, 100});
  c->FillRect({255, 255, 0, 0}, {0, 0, 100, 10});
  c->PathTransformRestore();
  c->PathTransformSave();
  // Translate then scale maps (x, y) to (10 + 2x, 50 + 2y), so the 0..5 square lands on device
  // 10..20 by 50..60.
  c->PathTransformTranslate(10, 50);
  c->PathTransformScale(2, 2);
  c->FillRect({255, 255, 0, 0}, {0, 0, 5, 5});  // device 10..20, 50..60
  c->PathTransformRestore();
  c->FillRect({255, 0, 255, 0}, {90, 90, 100, 100});  // no transform left over
  c->EndFrame();
  EXPECT_TRUE(Lit(40, 5));
  EXPECT_FALSE(Lit(60, 5));
  EXPECT_TRUE(Lit(19, 59));
  EXPECT_FALSE(Lit(21, 61));
  EXPECT_EQ(At(95, 95).g, 255);
}

TEST_F(CanvasFixture, TextIsPlacedByItsAlignmentAndCentredVertically) {
  LoadRoboto();
  Begin(400, 100);
  const IRECT r{100, 20, 300, 80};
  const IColor white{255, 255, 255, 255};
  // The width is checked to be plausible first, so the alignment checks below compare against a
  // sensible number.
  const float width = c->MeasureText(IText(20, white), "HHHH").width;
  ASSERT_GT(width, 30.f);
  ASSERT_LT(width, 80.f);
  struct Case {
    EAlign align;
    float left;  // expected left edge of the ink
  } cases[] = {{EAlign::Near, r.L}, {EAlign::Center, r.MW() - width / 2}, {EAlign::Far, r.R - width}};
  for (const Case& k : cases) {
    Begin(400, 100);
    c->DrawText(IText(20, white, "TovikFont", k.align), "HHHH", r);
    c->EndFrame();
    const auto [lo, hi] = InkColumns(0, 100);
    // H has a small side bearing on both sides.
    EXPECT_NEAR(lo, k.left, 3.0) << int(k.align);
    EXPECT_NEAR(hi, k.left + width, 3.0) << int(k.align);
    const auto [top, bottom] = InkRows(0, 400);
    // (top + bottom + 1) / 2 is the middle of the inclusive ink rows; a capital H spans the cap
    // height, so its middle should sit on r.MH().
    EXPECT_NEAR((top + bottom + 1) / 2.0, r.MH(), 1.5);
  }
}

TEST_F(CanvasFixture, TextScalesWithTheDeviceScaleAndIsNotClippedToItsRectangle) {
  LoadRoboto();
  const IColor white{255, 255, 255, 255};
  Begin(400, 100);
  // The rectangle is only 2 units wide, so ink past x = 40 shows the text is not clipped to it.
  c->DrawText(IText(20, white, "TovikFont", EAlign::Near), "HHHH", {10, 40, 12, 60});
  c->EndFrame();
  const auto one = InkColumns(0, 100);
  EXPECT_GT(one.second, 40);  // runs on past the rectangle's right edge
  Begin(800, 200, 2.f);
  c->DrawText(IText(20, white, "TovikFont", EAlign::Near), "HHHH", {10, 40, 12, 60});
  c->EndFrame();
  const auto two = InkColumns(0, 200);
  // At scale 2 the same text spans twice the device pixels, within 3.
  EXPECT_NEAR(two.second - two.first, 2 * (one.second - one.first), 3);
}

TEST_F(CanvasFixture, MissingFontStillDrawsText) {
  Begin(200, 50);
  c->DrawText(IText(20, {255, 255, 255, 255}, "NoSuchFont"), "HHHH", {0, 0, 200, 50});
  c->EndFrame();
  // InkColumns reports the frame width, 200, when nothing is lit, so a smaller value means some
  // text was drawn.
  EXPECT_LT(InkColumns(0, 50).first, 200);
}

// Alternating opaque black and white pixels average to about 128 over any area of several pixels.
IBitmap Checker(int w, int h) {
  auto d = std::make_shared<BitmapData>();
  d->width = w;
  d->height = h;
  d->pixels.resize(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      d->pixels[std::size_t(y * w + x)] = ((x + y) % 2) ? 0xffffffffu : 0xff000000u;
  IBitmap b;
  b.data = d;
  b.w = w;
  b.h = h;
  return b;
}

TEST_F(CanvasFixture, ABigImageDrawnSmallIsAveragedNotAliased) {
  // A one-pixel checkerboard drawn at a tenth of its size must come out as even grey.
  const IBitmap b = Checker(400, 400);
  Begin(60, 60);
  // 400 pixels drawn into 40 is ten to one; picking single source pixels would give pure black or
  // white, so near-128 everywhere shows the source is averaged.
  c->DrawFittedBitmap(b, {10, 10, 50, 50});
  c->EndFrame();
  for (int y = 12; y < 48; y += 7)
    for (int x = 12; x < 48; x += 5) EXPECT_NEAR(At(x, y).r, 128, 6) << x << "," << y;
  // Outside the target rectangle the black background is untouched.
  EXPECT_EQ(At(5, 5).r, 0);
}

TEST_F(CanvasFixture, RegionCopiesFromTheSourcePosition) {
  auto d = std::make_shared<BitmapData>();
  d->width = 20;
  d->height = 10;
  d->pixels.assign(200, 0xff000000u);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) d->pixels[std::size_t(y * 20 + x)] = 0xffff0000u;  // right half red
  IBitmap b;
  b.data = d;
  b.w = 20;
  b.h = 10;
  Begin(40, 20);
  // The last two arguments are the source position: (10, 0) copies the red half into units 0..10.
  c->DrawBitmapRegion(b, {0, 0, 10, 10}, 10, 0);  // the red half
  c->DrawBitmapRegion(b, {20, 0, 30, 10}, 0, 0);  // the black half
  c->EndFrame();
  EXPECT_EQ(At(5, 5).r, 255);
  EXPECT_EQ(At(25, 5).r, 0);
  EXPECT_EQ(At(25, 5).a, 255);
}

TEST_F(CanvasFixture, LayersKeepWhatWasDrawnAndDrawFitted) {
  Begin(100, 100, 2.f);
  // Layer units 10..30 at scale 2 give a 40 x 40 pixel layer, and drawing goes into the layer
  // until EndLayer.
  c->StartLayer({10, 10, 30, 30});
  c->FillRect({255, 255, 0, 0}, {10, 10, 20, 30});  // left half of the layer
  ILayerPtr layer = c->EndLayer();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->PixelWidth(), 40);
  EXPECT_EQ(layer->PixelHeight(), 40);
  EXPECT_EQ(At(25, 25).r, 0);  // nothing reached the frame
  // The target spans 40 by 20 units, which at scale 2 is device 0..80 by 0..40; the layer's red
  // left half stretches to device x 0..40 and covers the full height 0..40.
  c->DrawLayerFitted(*layer, {0, 0, 40, 20});  // stretched: left half is x 0..20
  c->EndFrame();
  EXPECT_EQ(At(10, 10).r, 255);
  EXPECT_EQ(At(38, 38).r, 255);
  EXPECT_EQ(At(42, 10).r, 0);
  EXPECT_EQ(At(10, 42).r, 0);
}

// Premultiplied means no colour byte exceeds alpha, and a fully transparent pixel is all zero.
TEST_F(CanvasFixture, RealImagesDecodePremultiplied) {
  auto res = findResource("knob-face-relic-v1.png");
  ASSERT_TRUE(res.has_value());
  const IBitmap b = DecodeBitmap(res->bytes.data(), res->bytes.size(), "knob-face-relic-v1.png");
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(b.w, 1254);
  EXPECT_EQ(b.h, 1254);
  // The corner lies outside the disc and the centre (627, 627) inside it.
  EXPECT_EQ(b.data->pixels[0] >> 24, 0u);  // transparent outside the disc
  EXPECT_EQ(b.data->pixels[0], 0u);
  EXPECT_EQ(b.data->pixels[std::size_t(627 * 1254 + 627)] >> 24, 255u);
  for (std::uint32_t p : b.data->pixels) {
    const std::uint32_t a = p >> 24;
    ASSERT_LE((p >> 16) & 255u, a);
    ASSERT_LE(p & 255u, a);
  }
  // Bytes that are no image give an invalid bitmap instead of failing.
  const unsigned char junk[] = {1, 2, 3};
  EXPECT_FALSE(DecodeBitmap(junk, sizeof junk, "junk").IsValid());
}

}  // namespace
}  // namespace tovik::gui

// Fontconfig, which Cairo's fallback face goes through, keeps its configuration for the life of
// the process on purpose; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
