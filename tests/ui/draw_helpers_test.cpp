#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "editor_fixture.h"
#include "framework/gui/cairo_canvas.h"
#include "ui/draw_helpers.h"
#include "ui/style.h"

namespace tovik_ui::test {
namespace {

// A bare graphics context with the font and one full-size control whose drawing the test
// supplies, on a plain grey ground.
class HelperCanvas {
 public:
  explicit HelperCanvas(std::function<void(IGraphics&)> draw) {
    auto canvas = std::make_unique<TeeCanvas>(tovik::gui::CreateCairoCanvas());
    recorder = canvas.get();
    graphics.SetCanvas(std::move(canvas));
    graphics.LoadFont(kFontId, kFontFile);
    plate = graphics.LoadBitmap(kPlateFile);
    graphics.AttachControl(std::make_unique<Probe>(std::move(draw)));
    graphics.DrawAll();
  }

  // Columns and rows where the pixels are brighter (text) or darker (shadow) than the ground.
  struct Extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  };
  Extent Find(bool bright) const {
    Extent e;
    int w = 0, h = 0, stride = 0;
    const unsigned char* p = graphics.GetCanvas()->Pixels(&w, &h, &stride);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(p + std::size_t(y) * stride);
      for (int x = 0; x < w; ++x) {
        const int g = (row[x] >> 8) & 0xff;
        if (bright ? g > 200 : g < 60) {
          e.left = std::min(e.left, x);
          e.right = std::max(e.right, x);
          e.top = std::min(e.top, y);
          e.bottom = std::max(e.bottom, y);
        }
      }
    }
    return e;
  }

  ParamDelegate delegate;
  IGraphics graphics{delegate, 1400, 700, 60, 1.f};
  TeeCanvas* recorder = nullptr;
  tovik::gui::IBitmap plate;

 private:
  class Probe : public IControl {
   public:
    explicit Probe(std::function<void(IGraphics&)> draw)
        : IControl(IRECT(0, 0, 1400, 700)), draw_(std::move(draw)) {}
    void Draw(IGraphics& g) override {
      g.FillRect(IColor(255, 128, 128, 128), GetRECT());
      draw_(g);
    }

   private:
    std::function<void(IGraphics&)> draw_;
  };
};

// The text sits by its alignment inside the rectangle, its shadow one unit right and down.
TEST(DrawShadowText, AlignmentAndShadow) {
  const IRECT rect(400, 300, 800, 360);
  struct Case {
    int align;
    const char* name;
  };
  for (const Case& c : {Case{0, "near"}, Case{1, "centre"}, Case{2, "far"}}) {
    SCOPED_TRACE(c.name);
    HelperCanvas canvas([&](IGraphics& g) {
      DrawShadowText(g, "HOLD", rect, 40.f, IColor(255, 255, 255, 255), c.align);
    });
    const auto text = canvas.Find(true);
    const auto shadow = canvas.Find(false);
    ASSERT_GE(text.right, text.left);
    if (c.align == 0) {
      EXPECT_GE(text.left, 400);
      EXPECT_LE(text.left, 405);  // the H's side bearing
    } else if (c.align == 2) {
      EXPECT_LE(text.right, 800);
      EXPECT_GE(text.right, 795);
    } else {
      EXPECT_NEAR((text.left + text.right + 1) / 2.0, 600.0, 2.0);
    }
    EXPECT_NEAR((text.top + text.bottom + 1) / 2.0, 330.0, 3.0);  // vertically centred
    EXPECT_EQ(shadow.right, text.right + 1);
    EXPECT_EQ(shadow.bottom, text.bottom + 1);
  }
}

TEST(DrawButtonPlate, FrameByLitHoverPressed) {
  struct Case {
    bool lit, hover, pressed;
    int srcX, srcY;
  };
  const Case cases[] = {
      {false, false, false, 15, 188}, {false, true, false, 902, 188},
      {false, false, true, 15, 188},  {false, true, true, 902, 188},
      {true, false, false, 15, 478},  {true, true, false, 15, 478},
      {true, false, true, 902, 478},  {true, true, true, 902, 478},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lit << c.hover << c.pressed);
    HelperCanvas canvas([&](IGraphics& g) {
      DrawButtonPlate(g, g.LoadBitmap(kPlateFile), IRECT(1260, 465, 1358, 504), c.lit, c.hover,
                      c.pressed);
    });
    const auto frames = canvas.recorder->PlateFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].srcX, c.srcX);
    EXPECT_EQ(frames[0].srcY, c.srcY);
  }
}

// The AUTO plate is squeezed into 98 x 39, not cropped: the whole frame lands inside.
TEST(DrawButtonPlate, SqueezedIntoTheRectangle) {
  const IRECT rect(1260, 465, 1358, 504);
  HelperCanvas canvas([&](IGraphics& g) {
    g.FillRect(IColor(255, 255, 255, 255), rect.GetPadded(4));
    DrawButtonPlate(g, g.LoadBitmap(kPlateFile), rect, false, false, false);
  });
  bool scaled = false;
  for (const CanvasCall& call : canvas.recorder->record.Find("PathTransformScale"))
    if (call.args == std::vector<float>{98.f / 857.f, 39.f / 235.f}) scaled = true;
  EXPECT_TRUE(scaled);
  // On a white ground, the plate's dark frame reaches within a few pixels of every edge.
  const auto dark = canvas.Find(false);
  EXPECT_LE(dark.left, 1264);
  EXPECT_GE(dark.right, 1353);
  EXPECT_LE(dark.top, 469);
  EXPECT_GE(dark.bottom, 499);
  EXPECT_LE(dark.right, 1357);
  EXPECT_LE(dark.bottom, 503);
}

// Without the plate sheet a button still shows a plate, with the lit outline in amber.
TEST(DrawButtonPlate, DrawsAPlateWithoutTheImage) {
  const IRECT rect(500, 300, 600, 340);
  for (bool lit : {false, true}) {
    SCOPED_TRACE(lit);
    HelperCanvas canvas([&](IGraphics& g) {
      DrawButtonPlate(g, tovik::gui::IBitmap{}, rect, lit, false, false);
    });
    int w = 0, h = 0, stride = 0;
    const auto* p = canvas.graphics.GetCanvas()->Pixels(&w, &h, &stride);
    const auto* row = reinterpret_cast<const std::uint32_t*>(p + std::size_t(320) * stride);
    EXPECT_LT((row[550] >> 8) & 0xff, 60u);   // the dark face
    EXPECT_NE(row[499], row[500]);            // the plate starts at the rectangle's edge
    const std::uint32_t outline = row[501];  // on the outline, one unit inside the left edge
    const bool amber = ((outline >> 16) & 0xff) > 150 && (outline & 0xff) < 80;
    EXPECT_EQ(amber, lit);
  }
}

TEST(DrawParamValue, DisplayTextWithUnit) {
  struct Case {
    int param;
    double plain;
    const char* text;
  };
  const Case cases[] = {
      {tovik::kOutput, -24.0, "-24.00 dB"}, {tovik::kMix, 100.0, "100.0 %"},
      {tovik::kColor, 0.0, "0.0"},          {tovik::kColor, -50.0, "-50.0"},
      {tovik::kDrive, 12.0, "12.00 dB"},    {tovik::kWarmth, 37.5, "37.5 %"},
      {tovik::kAuto, 1.0, "on"},            {tovik::kQuality, 1.0, "High"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ParamDelegate source;
    source.Param(c.param).set(c.plain);
    HelperCanvas canvas([&](IGraphics& g) {
      DrawParamValue(g, source.Param(c.param), IRECT(500, 300, 900, 340), 20.f, kColAmber, 1);
    });
    const auto texts = canvas.recorder->TextsIn(kColAmber);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.text);
    EXPECT_EQ(canvas.recorder->TextsIn(kColShadow).size(), 1u);
  }
}

}  // namespace
}  // namespace tovik_ui::test
