// The slider through the graphics context: snap on press, relative fine drag, entry field,
// reset, host gestures and what it draws.

#include <gtest/gtest.h>

#include "controls_rig.h"
#include "ui/slider.h"
#include "ui/style.h"

namespace tovik_ui_test {
namespace {

using tovik_ui::Slider;

struct SliderRig : ControlsRig {
  explicit SliderRig(bool color = false) {
    if (color)
      slider = Attach(std::make_unique<Slider>(FakeBitmap("knob-face-relic-v1.png", 64, 64),
                                               IRECT(1020, 347, 1343, 412), tovik::kColor, "COLOR",
                                               "", tovik_ui::kColOrange, true));
    else
      slider = Attach(std::make_unique<Slider>(FakeBitmap("knob-face-relic-v1.png", 64, 64),
                                               IRECT(61, 347, 384, 412), tovik::kBassProtect,
                                               "BASS", "Protect", tovik_ui::kColAmber, false));
    param = color ? tovik::kColor : tovik::kBassProtect;
    PushParams();
  }
  Slider* slider;
  int param;
};

// The track starts 119 px right of the target's left edge and ends 12 px short of its right, so it
// is 192 px wide, with its middle y at (367 + 389) / 2 = 378. The entry box is 120 px wide,
// centred on the track (276 ± 60 for BASS, 1235 ± 60 for COLOR) and top-aligned with the target.
TEST(Slider, TrackAndEntryRectangles) {
  SliderRig bass;
  EXPECT_EQ(bass.slider->GetTrack(), IRECT(180, 367, 372, 389));
  EXPECT_EQ(bass.slider->TrackMidY(), 378.f);
  EXPECT_EQ(bass.slider->EntryRect(), IRECT(216, 347, 336, 372));
  EXPECT_EQ(bass.slider->GetTargetRECT(), IRECT(61, 347, 384, 412));
  EXPECT_EQ(bass.slider->GetTooltip(), tovik_ui::kSliderTooltip);
  EXPECT_EQ(bass.slider->GetText().size, 20.f);
  SliderRig color(true);
  EXPECT_EQ(color.slider->GetTrack(), IRECT(1139, 367, 1331, 389));
  EXPECT_EQ(color.slider->EntryRect(), IRECT(1175, 347, 1295, 372));
}

// A press maps x linearly across the 192 px track and clamps: 276 gives 96/192 = 0.5, and 100 and
// 380 lie outside, so they clamp to 0 and 1. The value is also rounded, so 181 gives 1/192 ≈
// 0.0052 but reads back as exactly 0.005.
TEST(Slider, PressSnapsToThePointer) {
  struct Case {
    bool color;
    float x;
    double expected;
  } cases[] = {
      {false, 276, 0.5},   {false, 100, 0.0},  {false, 380, 1.0}, {false, 181, 0.005},
      {false, 180, 0.0},   {false, 372, 1.0},  {true, 1235, 0.5}, {true, 1139, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.color ? "COLOR x=" : "BASS x=") << c.x);
    SliderRig rig(c.color);
    rig.Press(c.x, 380);
    EXPECT_DOUBLE_EQ(rig.slider->GetValue(), c.expected);
    rig.Release();
    EXPECT_NEAR(rig.Normalised(rig.param), c.expected, 1e-9);
  }
}

// Press at 0.5, then drag 48 px right: 48/192 adds 0.25 to give 0.75, which BASS shows as 75 in
// plain units. The host sees one begin, both values and one end, so the press and the drag form a
// single gesture.
TEST(Slider, PressAndDragAreOneGesture) {
  SliderRig rig;
  rig.Press(276, 380);
  rig.DragTo(324, 395, IMouseMod(true), 1);  // vertical movement is ignored
  rig.Release();
  EXPECT_EQ(Describe(rig.delegate.calls), "B4 V4:0.5 V4:0.75 E4");
  EXPECT_DOUBLE_EQ(rig.delegate.params[tovik::kBassProtect].value(), 75.0);
}

// With Shift or Ctrl the drag is relative to the pressed value, at a tenth of the normal rate. So
// 96 px adds 0.05 to give 0.55, -192 px gives 0.4, and 5000 px overshoots and clamps at 1.
TEST(Slider, FineDragIsRelative) {
  struct Case {
    const char* name;
    float dx;
    IMouseMod mod;
    double expected;
  } cases[] = {
      {"Shift +96", 96, IMouseMod(true, false, true), 0.55},
      {"Ctrl -192", -192, IMouseMod(true, false, false, true), 0.4},
      {"Shift far right", 5000, IMouseMod(true, false, true), 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliderRig rig;
    rig.Press(276, 380, IMouseMod(true));  // 0.5
    rig.DragTo(276 + c.dx, 380, c.mod);
    rig.Release(c.mod);
    EXPECT_NEAR(rig.slider->GetValue(), c.expected, 1e-9);
  }
}

// Once the modifier is gone the pointer is absolute again: x 228 gives (228 - 180)/192 = 0.25, not
// 0.55 plus an offset.
TEST(Slider, PlainDragFollowsThePointerAgainAfterFineDrag) {
  SliderRig rig;
  rig.Press(276, 380);
  rig.DragTo(372, 380, IMouseMod(true, false, true));  // 0.55
  rig.DragTo(228, 380, IMouseMod(true), 1);           // absolute again
  EXPECT_DOUBLE_EQ(rig.slider->GetValue(), 0.25);
  rig.Release();
}

TEST(Slider, RightClickOpensTheEntryAndTypingSetsTheValue) {
  SliderRig rig(true);
  const IMouseMod right(false, true);
  rig.Press(1300, 400, right);
  rig.DragTo(1150, 400, right);
  rig.Release(right);
  ASSERT_TRUE(rig.g->IsTextEntryOpen());
  EXPECT_EQ(rig.g->GetTextEntryRect(), IRECT(1175, 347, 1295, 372));
  EXPECT_EQ(rig.g->GetTextEntryString(), "0.0");
  EXPECT_TRUE(rig.delegate.calls.empty());
  EXPECT_DOUBLE_EQ(rig.slider->GetValue(), 0.5);
  rig.TypeIntoEntry("-40");
  EXPECT_DOUBLE_EQ(rig.delegate.params[tovik::kColor].value(), -40.0);
  EXPECT_NEAR(rig.slider->GetValue(), 0.3, 1e-12);
  EXPECT_EQ(Describe(rig.delegate.calls), "B3 V3:0.3 E3");
}

// Each notch moves 0.01, or 0.001 with Shift: 2 notches give 0.02 and a fine notch gives 0.021.
// Then -5 notches would reach -0.029, which clamps at 0.
TEST(Slider, WheelSteps) {
  SliderRig rig;
  rig.Wheel(276, 380, 2.f);
  EXPECT_NEAR(rig.slider->GetValue(), 0.02, 1e-12);
  rig.Wheel(276, 380, 1.f, IMouseMod(false, false, true));
  EXPECT_NEAR(rig.slider->GetValue(), 0.021, 1e-12);
  rig.Wheel(276, 380, -5.f);
  EXPECT_EQ(rig.slider->GetValue(), 0.0);
}

// A double-click sets the plain value to 0, which is the bottom of BASS's range but mid-track
// (0.5) for COLOR.
TEST(Slider, DoubleClickResets) {
  SliderRig bass;
  bass.SetParam(tovik::kBassProtect, 70.0);
  bass.DoubleClick(300, 380);
  EXPECT_DOUBLE_EQ(bass.delegate.params[tovik::kBassProtect].value(), 0.0);
  EXPECT_EQ(bass.slider->GetValue(), 0.0);
  SliderRig color(true);
  color.SetParam(tovik::kColor, -80.0);
  color.DoubleClick(1180, 380);
  EXPECT_DOUBLE_EQ(color.delegate.params[tovik::kColor].value(), 0.0);
  EXPECT_EQ(color.slider->GetValue(), 0.5);
  EXPECT_EQ(color.delegate.calls.back().kind, HostCall::End);
}

// --- Drawing.

TEST(SliderDraw, FillFromTheOrigin) {
  // The fill runs from the plain zero: from the track's left end for BASS and from its centre at
  // 1235 for COLOR. So -100 fills 1139..1235 and +50 (0.75) fills 1235..1283, and a zero value
  // draws no fill. The fill is 6 px high around y 378, with a radius of 3.
  struct Case {
    const char* name;
    bool color;
    double plain;
    bool fill;
    IRECT rect;
  } cases[] = {
      {"COLOR 0", true, 0.0, false, {}},
      {"COLOR -100", true, -100.0, true, {1139, 375, 1235, 381}},
      {"COLOR +50", true, 50.0, true, {1235, 375, 1283, 381}},
      {"BASS 0", false, 0.0, false, {}},
      {"BASS 100", false, 100.0, true, {180, 375, 372, 381}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SliderRig rig(c.color);
    rig.SetParam(rig.param, c.plain);
    rig.Draw();
    const auto rounded = rig.Ops(DrawCall::FillRoundRect);
    // Track body first, then the fill when there is one.
    ASSERT_EQ(rounded.size(), c.fill ? 2u : 1u);
    EXPECT_EQ(rounded[0].colour, tovik_ui::kColWell);
    if (c.fill) {
      EXPECT_EQ(rounded[1].rect, c.rect);
      EXPECT_EQ(rounded[1].colour, c.color ? tovik_ui::kColOrange : tovik_ui::kColAmber);
      EXPECT_EQ(rounded[1].a[0], 3.f);
    }
    const auto handle = rig.Ops(DrawCall::Bitmap);
    ASSERT_EQ(handle.size(), 1u);
    // The handle sits at the fill's far end, which is its left edge for negative values, or at the
    // origin when there is no fill. It is 35.2 px square and centred on y 378.
    const float x = c.fill ? (c.plain < 0 ? c.rect.L : c.rect.R) : (c.color ? 1235.f : 180.f);
    EXPECT_EQ(handle[0].rect, IRECT(x - 17.6f, 360.4f, x + 17.6f, 395.6f));
  }
}

// The graphics context clips drawing to GetRECT(): the handle at either end must fit whole,
// while the mouse is taken only in the layout's rectangle.
TEST(SliderDraw, HandleIsNotClippedAtTheEnds) {
  // At 1 the BASS handle reaches 372 + 17.6 = 389.6, which is past the target's right edge at 384,
  // so the drawing rectangle must be wider than the target.
  for (bool color : {false, true}) {
    for (double v : {0.0, 1.0}) {
      SCOPED_TRACE(testing::Message() << color << " " << v);
      SliderRig rig(color);
      rig.slider->SetValueFromDelegate(v);
      rig.Draw();
      const IRECT draw = rig.slider->GetRECT();
      const IRECT handle = rig.Ops(DrawCall::Bitmap).at(0).rect;
      EXPECT_TRUE(handle.L >= draw.L && handle.R <= draw.R && handle.T >= draw.T &&
                  handle.B <= draw.B);
    }
  }
  SliderRig rig;
  EXPECT_EQ(rig.g->GetMouseControl(386, 380), nullptr);
  EXPECT_EQ(rig.g->GetMouseControl(383, 380), rig.slider);
}

// COLOR draws Dark and Bright where BASS draws its second label. Hovering, even left of the track,
// adds the value as the last text, with % for BASS only, in a 110 × 21 box centred above the
// track.
TEST(SliderDraw, TextsAndValueOnHover) {
  struct Case {
    bool color;
    bool hover;
    std::vector<std::string> texts;
  } cases[] = {
      {false, false, {"BASS", "Protect"}},
      {false, true, {"BASS", "Protect", "0.0 %"}},
      {true, false, {"COLOR", "Dark", "Bright"}},
      {true, true, {"COLOR", "Dark", "Bright", "0.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.color << c.hover);
    SliderRig rig(c.color);
    if (c.hover) rig.Hover(c.color ? 1100 : 120, 400);
    rig.Draw();
    const auto texts = rig.Texts();
    ASSERT_EQ(texts.size(), c.texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].text, c.texts[i]);
    if (c.hover) {
      EXPECT_EQ(texts.back().rect, c.color ? IRECT(1180, 343, 1290, 364) : IRECT(221, 343, 331, 364));
      EXPECT_EQ(texts.back().size, 13.f);
    }
  }
}

// While the pointer is held, the value shows without any hover: the press at 0.5 shows 50.0 %.
TEST(SliderDraw, ValueWhileDragged) {
  SliderRig rig;
  rig.Press(276, 380);
  rig.Draw();
  const auto texts = rig.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2].text, "50.0 %");
  rig.Release();
}

}  // namespace
}  // namespace tovik_ui_test
