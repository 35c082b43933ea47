// The spectrum view: clicks and callbacks, the tooltip by position, and what it draws for each
// analyser state and sample rate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/spectrum_analyzer.h"
#include "analysis/spectrum_diagnostics.h"
#include "controls_rig.h"
#include "ui/spectrum.h"
#include "ui/style.h"

namespace tovik_ui_test {
namespace {

using tovik_ui::Spectrum;

// Boxes of the editor's view at (43, 111, 1357, 278).
const IRECT kOnOff{58, 221, 183, 254};
// DELTA sits above ON/OFF with a gap from y 206 to 221, which the click test uses to hit neither;
// the plot fills the view to their right.
const IRECT kDelta{58, 173, 183, 206};
const IRECT kPlot{246, 126, 1337, 251};

// The view holds references to the analyser and the diagnostics owned here, and it reports each
// ON/OFF and DELTA toggle through the two callbacks, which record them in order.
struct SpectrumRig : ControlsRig {
  SpectrumRig() : analyzer(std::make_unique<tovik::SpectrumAnalyzer>()) {
    view = Attach(std::make_unique<Spectrum>(
        FakeBitmap("button-states-relic-v1.png", 1774, 887), IRECT(43, 111, 1357, 278),
        *analyzer, diagnostics, [this](bool on) { enables.push_back(on); },
        [this](bool on) { differences.push_back(on); }));
  }
  // A computed spectrum: input falling from 0 dB, output 6 dB above it.
  void Ready(double sampleRate) {
    // Bins 0 to 2048 are filled, with the level falling 0.05 dB per bin, and the tests below read
    // bin b as b × rate / 4096 Hz.
    analyzer->sampleRate = sampleRate;
    analyzer->ready = true;
    for (int b = 0; b <= 2048; ++b) {
      analyzer->inputDb[b] = -b * 0.05;
      analyzer->outputDb[b] = 6.0 - b * 0.05;
    }
  }
  // Curves and grids are told apart only by colour, and each segment arrives as its own Line call.
  std::vector<DrawCall> Lines(IColor colour) const {
    std::vector<DrawCall> out;
    for (const DrawCall& d : drawn)
      if (d.op == DrawCall::Line && d.colour == colour) out.push_back(d);
    return out;
  }
  bool HasText(const std::string& text) const {
    const auto texts = Texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const DrawCall& d) { return d.text == text; });
  }

  std::unique_ptr<tovik::SpectrumAnalyzer> analyzer;
  tovik::SpectrumDiagnostics diagnostics;
  std::vector<bool> enables;
  std::vector<bool> differences;
  Spectrum* view;
};

TEST(Spectrum, Layout) {
  const tovik_ui::SpectrumBoxes b = tovik_ui::SpectrumLayout({43, 111, 1357, 278});
  EXPECT_EQ(b.title, IRECT(53, 124, 188, 157));
  EXPECT_EQ(b.delta, kDelta);
  EXPECT_EQ(b.onOff, kOnOff);
  EXPECT_EQ(b.plot, kPlot);
  EXPECT_EQ(b.unit, IRECT(198, 107, 245, 123));
  EXPECT_EQ(b.legend, IRECT(1102, 131, 1331, 152));
  EXPECT_EQ(b.overrange, IRECT(1227, 155, 1337, 173));
}

// Left clicks report the new state: false from ON/OFF, since the view starts enabled, and true
// from DELTA. Left clicks mark the view dirty even on the plot or in the gap, while right clicks
// do neither. x 183 equals kOnOff.R and reports nothing, so the right edge is exclusive.
TEST(Spectrum, Clicks) {
  struct Case {
    const char* name;
    float x, y;
    IMouseMod mod;
    std::vector<bool> enables, differences;
    bool redraw;
  } cases[] = {
      {"ON/OFF", 100, 230, IMouseMod(true), {false}, {}, true},
      {"DELTA", 100, 190, IMouseMod(true), {}, {true}, true},
      {"right on ON/OFF", 100, 230, IMouseMod(false, true), {}, {}, false},
      {"right on DELTA", 100, 190, IMouseMod(false, true), {}, {}, false},
      {"plot", 700, 200, IMouseMod(true), {}, {}, true},
      {"between the plates", 100, 210, IMouseMod(true), {}, {}, true},
      {"ON/OFF right edge is outside", 183, 230, IMouseMod(true), {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpectrumRig rig;
    rig.Draw();
    rig.view->ClearDirty();
    rig.Press(c.x, c.y, c.mod);
    EXPECT_EQ(rig.view->IsDirty(), c.redraw);
    rig.Release(c.mod);
    EXPECT_EQ(rig.enables, c.enables);
    EXPECT_EQ(rig.differences, c.differences);
    EXPECT_TRUE(rig.delegate.calls.empty());
  }
}

// With the clock moved on a second between them, two clicks report off and then on, and the view
// is left shown as enabled.
TEST(Spectrum, SecondClickTogglesBack) {
  SpectrumRig rig;
  for (int i = 0; i < 2; ++i) {
    rig.Press(100, 230);
    rig.Release();
    rig.now += 1.0;
  }
  EXPECT_EQ(rig.enables, (std::vector<bool>{false, true}));
  EXPECT_TRUE(rig.view->EnabledShown());
}

// The enable tooltip appears only over ON/OFF; DELTA and the plot share the general one, and
// moving from ON/OFF to the plot switches back to it.
TEST(Spectrum, TooltipByPosition) {
  SpectrumRig rig;
  rig.Hover(100, 230);
  EXPECT_EQ(rig.view->GetTooltip(), tovik_ui::kSpectrumEnableTooltip);
  rig.Hover(100, 190);
  EXPECT_EQ(rig.view->GetTooltip(), tovik_ui::kSpectrumTooltip);
  rig.Hover(100, 230);
  rig.Hover(700, 200);
  EXPECT_EQ(rig.view->GetTooltip(), tovik_ui::kSpectrumTooltip);
}

// The last bin is the highest at or below 20 kHz, capped at 2048. At 48000, bin 1706 is 19992 Hz
// while 1707 would be 20004 Hz; at 32000 all 2048 bins fit. Bins 1..lastBin give lastBin - 1
// segments per curve, each 1.5 wide.
TEST(SpectrumDraw, CurveEndsAtTheLastBinBelowFMax) {
  struct Case {
    double rate;
    int lastBin;
  } cases[] = {{48000, 1706}, {44100, 1857}, {32000, 2048}, {96000, 853}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    SpectrumRig rig;
    rig.Ready(c.rate);
    rig.Draw();
    const tovik_ui::SpectrumAxes axes = tovik_ui::MakeSpectrumAxes(kPlot, c.rate);
    for (IColor colour : {tovik_ui::kColInputCurve, tovik_ui::kColAmber}) {
      const auto lines = rig.Lines(colour);
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lastBin - 1));
      // Starts at bin 1 (below 20 Hz it sits on the left edge), ends at the last bin.
      const double bin1 = c.rate / 4096;
      EXPECT_FLOAT_EQ(lines.front().a[0], bin1 < 20 ? kPlot.L : axes.XOf(bin1));
      const double db = (colour == tovik_ui::kColAmber ? 6.0 : 0.0) - c.lastBin * 0.05;
      EXPECT_NEAR(lines.back().a[2], axes.XOf(c.lastBin * c.rate / 4096), 1e-3);
      EXPECT_NEAR(lines.back().a[3], axes.YOf(db), 1e-3);
      EXPECT_FLOAT_EQ(lines.back().a[4], 1.5f);
    }
  }
}

// When the rate reaches 20 kHz, the axis ends there, giving ten lines with the last on the right
// edge. At 32000 the 20k line and its label go, and the last line lands more than 30 px inside.
// The seven level lines and the -120 label stay the same at every rate.
TEST(SpectrumDraw, FrequencyGridStopsAtFMax) {
  struct Case {
    double rate;
    bool has20k;
  } cases[] = {{48000, true}, {44100, true}, {32000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    SpectrumRig rig;
    rig.analyzer->sampleRate = c.rate;
    rig.Draw();
    const auto grid = rig.Lines(tovik_ui::kColFreqGrid);
    ASSERT_EQ(grid.size(), c.has20k ? 10u : 9u);
    EXPECT_FLOAT_EQ(grid.front().a[0], kPlot.L);
    if (c.has20k) EXPECT_FLOAT_EQ(grid.back().a[0], kPlot.R);
    else EXPECT_LT(grid.back().a[0], kPlot.R - 30);
    EXPECT_EQ(rig.HasText("20k"), c.has20k);
    EXPECT_TRUE(rig.HasText("10k"));
    EXPECT_EQ(rig.Lines(tovik_ui::kColLevelGrid).size(), 7u);
    EXPECT_TRUE(rig.HasText("-120"));
  }
}

// Any sample rate the analyser may hold, however absurd, maps every frequency and level into
// the plot, and a draw at that rate gives finite lines only.
TEST(SpectrumDraw, AxesStayInsideThePlotAtAnyRate) {
  // The rates include zero, negative, NaN and infinite values, and values near 40, where half the
  // rate meets 20 Hz. XOf and YOf must clamp every input, NaN included, into the plot, and every
  // line drawn must have finite coordinates.
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (double rate : {0.0, 1.0, 39.9, 40.0, 40.001, 41.0, -48000.0, nan, inf, 48000.0}) {
    SCOPED_TRACE(rate);
    const tovik_ui::SpectrumAxes axes = tovik_ui::MakeSpectrumAxes(kPlot, rate);
    for (double hz : {-1.0, 0.0, 10.0, 20.0, 20.5, 1000.0, 20000.0, 1e9, nan, inf}) {
      const double x = axes.XOf(hz);
      EXPECT_TRUE(x >= kPlot.L && x <= kPlot.R) << hz << " Hz -> " << x;
    }
    for (double db : {-inf, -200.0, -120.0, 0.0, 12.0, 50.0, inf, nan}) {
      const double y = axes.YOf(db);
      EXPECT_TRUE(y >= kPlot.T && y <= kPlot.B) << db << " dB -> " << y;
    }
    SpectrumRig rig;
    rig.Ready(rate);
    rig.Draw();
    for (const DrawCall& d : rig.drawn) {
      if (d.op != DrawCall::Line) continue;
      for (int k = 0; k < 4; ++k) ASSERT_TRUE(std::isfinite(d.a[k])) << "line coordinate " << k;
    }
  }
}

// The level axis spans 132 dB from top to bottom, and the second line sits 12 dB below the top:
// 12/132 × 125 ≈ 11.4 px under T.
TEST(SpectrumDraw, LevelGridFromTopToBottomEdge) {
  SpectrumRig rig;
  rig.Draw();
  const auto grid = rig.Lines(tovik_ui::kColLevelGrid);
  ASSERT_EQ(grid.size(), 7u);
  EXPECT_FLOAT_EQ(grid.front().a[1], kPlot.T);
  EXPECT_FLOAT_EQ(grid.back().a[1], kPlot.B);
  EXPECT_NEAR(grid[1].a[1], kPlot.T + 12.0 / 132 * kPlot.H(), 1e-3);
}

// Unavailable and overrange are analyser flags, DELTA and ON/OFF are set by clicks, and NoLiveOff
// turns live audio off before its click. A ready 48 kHz spectrum draws 1705 segments per curve.
// Difference mode drops the input curve and the INPUT/OUTPUT legend, and switching off hides the
// no-live-audio text.
TEST(SpectrumDraw, StatusAndLegendByState) {
  enum Setup { Waiting, Unavailable, ReadyOverrange, Disabled, Difference, NoLive, NoLiveOff };
  struct Case {
    const char* name;
    Setup setup;
    std::vector<std::string> present, absent;
    std::size_t inputLines, outputLines;
  } cases[] = {
      {"waiting", Waiting, {"WAITING FOR AUDIO", "INPUT", "OUTPUT", "ON"},
       {"ANALYSIS UNAVAILABLE", "OVERRANGE"}, 0, 0},
      {"unavailable", Unavailable, {"ANALYSIS UNAVAILABLE"}, {"WAITING FOR AUDIO"}, 0, 0},
      {"ready, overrange", ReadyOverrange, {"OVERRANGE", "INPUT", "OUTPUT"},
       {"WAITING FOR AUDIO", "SPECTRUM DISABLED"}, 1705, 1705},
      {"switched off", Disabled, {"SPECTRUM DISABLED", "OFF", "INPUT", "OUTPUT"},
       {"ON", "WAITING FOR AUDIO"}, 0, 0},
      {"difference", Difference, {"DIFFERENCE"}, {"INPUT", "OUTPUT"}, 0, 1705},
      {"no live audio", NoLive, {tovik_ui::kNoLiveAudioText, "INPUT", "OUTPUT", "ON"},
       {"WAITING FOR AUDIO", "ANALYSIS UNAVAILABLE"}, 0, 0},
      {"no live audio, switched off", NoLiveOff, {"SPECTRUM DISABLED", "OFF"},
       {tovik_ui::kNoLiveAudioText}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpectrumRig rig;
    if (c.setup == Unavailable) rig.analyzer->unavailable = true;
    if (c.setup == NoLive || c.setup == NoLiveOff) rig.view->SetLiveAudio(false);
    if (c.setup == NoLiveOff) rig.Press(100, 230), rig.Release();
    if (c.setup == ReadyOverrange || c.setup == Difference) rig.Ready(48000);
    if (c.setup == ReadyOverrange) rig.analyzer->overrange = true;
    if (c.setup == Disabled) rig.Press(100, 230), rig.Release();
    if (c.setup == Difference) rig.Press(100, 190), rig.Release();
    rig.Draw();
    for (const std::string& t : c.present) EXPECT_TRUE(rig.HasText(t)) << t;
    for (const std::string& t : c.absent) EXPECT_FALSE(rig.HasText(t)) << t;
    EXPECT_EQ(rig.Lines(tovik_ui::kColInputCurve).size(), c.inputLines);
    EXPECT_EQ(rig.Lines(tovik_ui::kColAmber).size(), c.outputLines);
  }
}

// Two plates are drawn, DELTA first, and each takes its source row by state: 188 when unlit and
// 478 when lit. The DELTA plate is pinned to kDelta's left and bottom edges, and toggling both
// plates, a second apart, swaps their rows.
TEST(SpectrumDraw, PlatesFollowTheStates) {
  SpectrumRig rig;
  rig.Draw();
  auto plates = rig.Ops(DrawCall::BitmapRegion);
  ASSERT_EQ(plates.size(), 2u);
  EXPECT_EQ(plates[0].srcY, 188);  // DELTA unlit
  EXPECT_EQ(plates[1].srcY, 478);  // ON lit
  EXPECT_NEAR(plates[0].rect.L, kDelta.L, 1e-3);
  EXPECT_NEAR(plates[0].rect.B, kDelta.B, 1e-3);
  rig.Press(100, 190), rig.Release();
  rig.now += 1.0;
  rig.Press(100, 230), rig.Release();
  rig.Draw();
  plates = rig.Ops(DrawCall::BitmapRegion);
  ASSERT_EQ(plates.size(), 2u);
  EXPECT_EQ(plates[0].srcY, 478);
  EXPECT_EQ(plates[1].srcY, 188);
}

// Each draw adds one to the atomic count and a positive time to the nanosecond total.
TEST(SpectrumDraw, CountsDrawsAndTimesThem) {
  SpectrumRig rig;
  rig.Ready(48000);
  rig.Draw();
  rig.Draw();
  EXPECT_EQ(rig.diagnostics.viewDrawCount.load(), 2u);
  EXPECT_GT(rig.diagnostics.viewDrawNanoseconds.load(), 0);
}

}  // namespace
}  // namespace tovik_ui_test
