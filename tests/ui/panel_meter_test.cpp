#include <gtest/gtest.h>

#include <cmath>

#include <memory>

#include "editor_fixture.h"
#include "framework/gui/cairo_canvas.h"
#include "ui/meter.h"
#include "ui/panel.h"
#include "ui/style.h"

namespace tovik_ui::test {
namespace {

struct LayerCase {
  float screen;
  float draw;
  std::uint64_t width;
  std::uint64_t height;
};

// The layer is capped at 4094 device pixels wide; at screen 2 x draw 1.5 it is started over
// 1364.67 units, rounded up to 1365 and tripled: one pixel over the cap.
TEST(Panel, BackgroundLayerFiguresByScale) {
  const LayerCase cases[] = {
      {1.f, 1.f, 1400, 700},
      {2.f, 1.5f, 4095, 2049},
      {1.f, 0.65f, 910, 455},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen << " draw " << c.draw);
    Editor editor(c.draw, c.screen);
    const auto& d = editor.instance.diagnostics;
    EXPECT_EQ(d.backgroundLayerCached.load(), 0u);
    editor.Render();
    EXPECT_EQ(d.backgroundLayerPixels.load(), c.width * c.height);
    EXPECT_EQ(d.backgroundLayerBytes.load(), 4 * c.width * c.height);
    EXPECT_EQ(d.backgroundLayerCached.load(), 1u);
    EXPECT_GT(d.backgroundBuildNanoseconds.load(), 0);
  }
}

TEST(Panel, LayerIsBuiltOncePerScale) {
  Editor editor;
  auto& d = editor.instance.diagnostics;
  editor.Render();
  tovik::setRelaxed(d.backgroundBuildNanoseconds, -1);  // marks "not rebuilt since"
  editor.Render();
  editor.Render();
  EXPECT_EQ(d.backgroundBuildNanoseconds.load(), -1);

  editor.g().Resize(1400, 700, 0.65f, false);
  editor.Render();
  EXPECT_GT(d.backgroundBuildNanoseconds.load(), 0);
  EXPECT_EQ(d.backgroundLayerPixels.load(), 910u * 455u);

  tovik::setRelaxed(d.backgroundBuildNanoseconds, -1);
  editor.g().SetScreenScale(2.f);
  editor.Render();
  EXPECT_GT(d.backgroundBuildNanoseconds.load(), 0);
  EXPECT_EQ(d.backgroundLayerPixels.load(), 1820u * 910u);
}

TEST(Panel, ClosingClearsTheCacheFiguresButKeepsTheBuildTime) {
  Editor editor;
  editor.Render();
  const auto built = editor.instance.diagnostics.backgroundBuildNanoseconds.load();
  editor.Close();
  tovik::SpectrumDiagnosticsSnapshot s;
  tovik::copyDiagnostics(editor.instance.diagnostics, &s);
  EXPECT_EQ(s.backgroundLayerPixels, 0u);
  EXPECT_EQ(s.backgroundLayerBytes, 0u);
  EXPECT_EQ(s.backgroundLayerCached, 0u);
  EXPECT_EQ(s.backgroundBuildNanoseconds, built);
}

// The panel paints the plate under everything: no pixel of the editor stays transparent.
TEST(Panel, PaintsTheWholeEditorOpaque) {
  Editor editor;
  editor.Render();
  for (int y = 0; y < editor.PixelHeight(); y += 7) {
    const std::uint32_t* row = editor.Row(y);
    for (int x = 0; x < editor.PixelWidth(); x += 7) ASSERT_EQ(row[x] >> 24, 255u) << x << "," << y;
  }
}

// Without the background image the panel still covers the editor, in the plate's near-black.
TEST(Panel, PaintsWithoutTheBackgroundImage) {
  ParamDelegate delegate;
  tovik::SpectrumDiagnostics diagnostics;
  IGraphics g(delegate, 1400, 700, 60, 1.f);
  g.SetCanvas(tovik::gui::CreateCairoCanvas());
  g.LoadFont(kFontId, kFontFile);
  g.AttachControl(std::make_unique<Panel>(IRECT(0, 0, 1400, 700), tovik::gui::IBitmap{},
                                          &diagnostics));
  g.DrawAll();
  int w = 0, h = 0, stride = 0;
  const unsigned char* p = g.GetCanvas()->Pixels(&w, &h, &stride);
  const auto* row = reinterpret_cast<const std::uint32_t*>(p + std::size_t(600) * stride);
  EXPECT_EQ(row[1000] >> 24, 255u);
  EXPECT_LT(row[1000] & 0xff, 40u);
  EXPECT_EQ(diagnostics.backgroundLayerPixels.load(), 1400u * 700u);
}

bool Near(const IColor& a, const IColor& b) {
  return std::abs(a.R - b.R) <= 2 && std::abs(a.G - b.G) <= 2 && std::abs(a.B - b.B) <= 2;
}

// Samples the middle of each segment and the clip lamp after drawing the meter at a value.
TEST(Meter, LitSegmentsAndClipLampByValue) {
  struct Case {
    double value;
    int lit;
    bool clip;
  };
  const Case cases[] = {
      {1.0, 48, true},
      {1.7, 48, true},    // above full scale: marking for redraw clamps it to 1.0
      {0.5, 43, false},   // -6.02 dBFS
      {0.001, 0, false},  // -60 dBFS
      {0.0, 0, false},
  };
  Editor editor;
  IControl* meter = editor.g().GetControlWithTag(kMeterTag);
  const float w = 230.f / 48.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    meter->SetValue(c.value);
    meter->SetDirty(false);
    EXPECT_EQ(MeterLitSegments(meter->GetValue()), c.lit);
    editor.Render();
    for (int i = 0; i < 48; ++i) {
      const float left = 1095.f + i * w;
      const IColor expected =
          i >= c.lit ? kColMeterOff : (i <= 40 ? kColAmber : kColOrange);
      EXPECT_TRUE(Near(editor.PixelAt(std::floor(left) + 1.5f, 36.5f), expected)) << "segment " << i;
    }
    // The lamp sits over the last segment's gap, at (1325, 36).
    EXPECT_EQ(Near(editor.PixelAt(1325.5f, 36.5f), kColOrange), c.clip);
  }
}

// The idle tick repaints the meter only when its look changes: the same lit segments and lamp
// are the same picture, whatever the peaks.
TEST(Meter, ValuesLookAlikeByLitSegmentsAndLamp) {
  struct Case {
    double a, b;
    bool alike;
  };
  const Case cases[] = {
      {0.5, 0.51, true},        // 43 segments both
      {0.5, 0.6, false},        // 43 and 44
      {0.0, 0.0009, true},      // nothing lit below -60 dBFS
      {0.0009, 0.0013, false},  // the first segment lights
      {0.99, 1.0, false},       // the last segment and the lamp light only at full scale
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MeterLooksAlike(c.a, c.b), c.alike) << c.a << " and " << c.b;
    EXPECT_EQ(MeterLooksAlike(c.b, c.a), c.alike) << c.b << " and " << c.a;
  }
}

}  // namespace
}  // namespace tovik_ui::test
