// Frames that repaint only what changed (the spectrum's plot over its kept backdrop, the meter
// on its own, a dragged knob, a tooltip coming and going) leave exactly the pixels a whole
// repaint of the same state draws, byte for byte, at every scale.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor_fixture.h"
#include "ui/spectrum.h"
#include "ui/style.h"

namespace tovik_ui::test {
namespace {

std::vector<std::uint32_t> Frame(Editor& e) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < e.PixelHeight(); ++y) out.insert(out.end(), e.Row(y), e.Row(y) + e.PixelWidth());
  return out;
}

class PartialRepaint : public ::testing::TestWithParam<float> {
 protected:
  // One frame of whatever is dirty; returns the rectangles it presented.
  std::vector<IRECT> Frame() {
    now += 0.1;
    std::vector<IRECT> presented;
    EXPECT_TRUE(editor.g().OnFrame(now, presented));
    return presented;
  }
  void NewSpectrum(double hz, double sampleRate = 48000.0) {
    PlaySine(editor.instance, hz, 0.5, 12.0, editor.instance.differenceView, sampleRate);
    editor.g().GetControlWithTag(kSpectrumTag)->SetDirty(false);
  }
  // The partial frames so far against a whole repaint of the same state.
  void ExpectSameAsWholeRepaint(const char* after) {
    const std::vector<std::uint32_t> partial = test::Frame(editor);
    editor.Render();
    const std::vector<std::uint32_t> whole = test::Frame(editor);
    ASSERT_EQ(partial.size(), whole.size());
    std::size_t differing = 0, first = partial.size();
    for (std::size_t i = 0; i < partial.size(); ++i) {
      if (partial[i] == whole[i]) continue;
      if (differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << after << ": first at pixel (" << first % std::size_t(editor.PixelWidth())
                             << ", " << first / std::size_t(editor.PixelWidth()) << ")";
  }

  Editor editor{GetParam()};
  double now = 10.0;
};

TEST_P(PartialRepaint, SequencesOfPartialFramesEqualAWholeRepaint) {
  NewSpectrum(1000.0);
  editor.Render();

  // Music: new spectra each frame, the meter moving in between, as the idle tick marks them.
  IControl* meter = editor.g().GetControlWithTag(kMeterTag);
  const IRECT plot = SpectrumLayout(editor.g().GetControlWithTag(kSpectrumTag)->GetRECT()).plot;
  for (double hz : {2000.0, 300.0, 5000.0}) {
    NewSpectrum(hz);
    meter->SetValue(hz / 6000.0);
    meter->SetDirty(false);
    const std::vector<IRECT> presented = Frame();
    // Two rectangles: the plot alone over the kept backdrop, and the meter.
    ASSERT_EQ(presented.size(), 2u);
    const float k = editor.g().GetTotalScale();
    EXPECT_LE(presented[0].W(), (plot.W() + 6.f) * k) << "the plot, not the whole view";
  }
  ExpectSameAsWholeRepaint("new spectra and meter");

  // A tooltip over the plot, a new spectrum under it, then the tooltip gone.
  editor.Hover(700, 200, now);
  now += 1.0;
  Frame();
  NewSpectrum(700.0);
  Frame();
  editor.Hover(700, 60, now);  // over the panel's header: no tooltip
  Frame();
  ExpectSameAsWholeRepaint("a tooltip over the plot");

  // The view's own buttons change its backdrop: DELTA (the difference view), then OFF and ON.
  const SpectrumBoxes boxes = SpectrumLayout(editor.g().GetControlWithTag(kSpectrumTag)->GetRECT());
  editor.Press(boxes.delta.MW(), boxes.delta.MH());
  editor.Release(boxes.delta.MW(), boxes.delta.MH());
  Frame();
  NewSpectrum(1500.0);
  Frame();
  editor.Press(boxes.onOff.MW(), boxes.onOff.MH());
  editor.Release(boxes.onOff.MW(), boxes.onOff.MH());
  Frame();
  editor.Press(boxes.onOff.MW(), boxes.onOff.MH());
  editor.Release(boxes.onOff.MW(), boxes.onOff.MH());
  Frame();
  NewSpectrum(900.0);
  Frame();
  ExpectSameAsWholeRepaint("the view's buttons");

  // Another rate moves the frequency grid; then a knob drag beside the spectrum.
  NewSpectrum(1000.0, 32000.0);
  Frame();
  NewSpectrum(1200.0, 32000.0);
  Frame();
  editor.Press(700, 405);
  editor.Drag(700, 380, 0, -25);
  Frame();
  editor.Release(700, 380);
  NewSpectrum(1300.0, 32000.0);
  Frame();
  ExpectSameAsWholeRepaint("a new rate and a knob drag");
}

INSTANTIATE_TEST_SUITE_P(Scales, PartialRepaint, ::testing::Values(1.f, 1.5f, 0.65f));

}  // namespace
}  // namespace tovik_ui::test
