// The knob through the graphics context: drags, wheel, entry field, reset, host gestures and
// what it draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "controls_rig.h"
#include "ui/knob.h"
#include "ui/style.h"

namespace tovik_ui_test {
namespace {

using tovik_ui::Knob;

// Holds one knob's constructor arguments together with the target rectangle and value-readout
// rectangle the knob must work out from them.
struct KnobPlacement {
  const char* name;
  float cx, cy, r;
  int param;
  const char* label;
  const char* sublabel;
  bool compact;
  IRECT bounds;
  IRECT value;
};

// The five knobs as the editor places them, with the rectangles they must end up with.
const KnobPlacement kDriveKnob{"DRIVE", 700, 405, 91, tovik::kDrive, "DRIVE", "", false,
                               {589, 294, 811, 603}, {589, 546, 811, 580}};
const KnobPlacement kWarmthKnob{"WARMTH", 501, 420, 66, tovik::kWarmth, "WARMTH",
                                "Smooth body", false, {415, 334, 587, 593},
                                {410, 562, 592, 585}};
const KnobPlacement kBiteKnob{"BITE", 899, 420, 66, tovik::kBite, "BITE", "Edge & texture", false,
                              {813, 334, 985, 593}, {808, 562, 990, 585}};
// On compact knobs the target rect reaches well to the right of the dial (115 to 387 for centre
// 174), taking in the label and value placed beside it.
const KnobPlacement kMixKnob{"MIX", 174, 465, 43, tovik::kMix, "MIX", "", true,
                             {115, 406, 387, 524}, {242, 467, 342, 505}};
const KnobPlacement kOutputKnob{"OUTPUT", 1085, 465, 43, tovik::kOutput, "OUTPUT", "", true,
                                {1026, 406, 1298, 524}, {1153, 467, 1253, 505}};

struct KnobRig : ControlsRig {
  explicit KnobRig(const KnobPlacement& s = kDriveKnob) : placement(s) {
    // Bite is drawn in orange and the others in amber. The face is a bitmap with pixels, so it is
    // drawn as a Bitmap call; PushParams then gives the knob its parameter's default.
    knob = Attach(std::make_unique<Knob>(FakeBitmap("knob-face-relic-v1.png", 64, 64), s.cx, s.cy,
                                         s.r, s.param, s.label, s.sublabel,
                                         s.param == tovik::kBite ? tovik_ui::kColOrange
                                                                 : tovik_ui::kColAmber,
                                         s.compact));
    PushParams();
  }
  KnobPlacement placement;
  Knob* knob;
};

TEST(Knob, GeometryOfTheFiveKnobs) {
  for (const KnobPlacement* s : {&kDriveKnob, &kWarmthKnob, &kBiteKnob, &kMixKnob, &kOutputKnob}) {
    SCOPED_TRACE(s->name);
    KnobRig rig(*s);
    EXPECT_EQ(rig.knob->GetTargetRECT(), s->bounds);
    EXPECT_EQ(rig.knob->ValueRect(), s->value);
    // The drag bounds are the square around the dial: for Drive, 609 to 791 across and 314 to 496
    // down.
    EXPECT_EQ(rig.knob->GetKnobDragBounds(),
              IRECT(s->cx - s->r, s->cy - s->r, s->cx + s->r, s->cy + s->r));
    EXPECT_EQ(rig.knob->GetTooltip(), tovik_ui::kKnobTooltip);
    EXPECT_EQ(rig.knob->GetText().size, 24.f);
  }
}

// Vertical drags on DRIVE (r = 91: a full sweep is 728 units, ten times that with Shift/Ctrl).
struct DragCase {
  const char* name;
  double start;      // normalised
  float dy;          // pointer travel, negative = up
  IMouseMod mod;
  double expected;   // normalised after the drag
};

TEST(Knob, VerticalDrag) {
  // 364 units is half of 728, giving 0.5; Shift or Ctrl gives a tenth of that, 0.05. 182 down is a
  // quarter sweep, taking 0.75 to 0.5, and the value is held between 0 and 1.
  const DragCase cases[] = {
      {"364 up from 0", 0.0, -364.f, IMouseMod(true), 0.5},
      {"364 up with Shift", 0.0, -364.f, IMouseMod(true, false, true), 0.05},
      {"364 up with Ctrl", 0.0, -364.f, IMouseMod(true, false, false, true), 0.05},
      {"182 down from 0.75", 0.75, 182.f, IMouseMod(true), 0.5},
      {"down from 0 stays 0", 0.0, 50.f, IMouseMod(true), 0.0},
      {"far up stops at 1", 0.5, -2000.f, IMouseMod(true), 1.0},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    KnobRig rig;
    // Multiplying by 24 turns the normalised start into Drive's plain value; the tests below pair
    // 0.5 with 12 and 1 with 24.
    rig.SetParam(tovik::kDrive, c.start * 24.0);
    rig.Press(700, 405, c.mod);
    rig.DragTo(700, 405 + c.dy, c.mod);
    rig.Release(c.mod);
    EXPECT_NEAR(rig.knob->GetValue(), c.expected, 1e-6);
    EXPECT_NEAR(rig.Normalised(tovik::kDrive), c.expected, 1e-4);
  }
}

TEST(Knob, PastTheTopThenDownLowersAtOnce) {
  KnobRig rig;
  rig.Press(700, 405);
  rig.DragTo(700, 405 - 1000);
  EXPECT_EQ(rig.knob->GetValue(), 1.0);
  // The overshoot is not stored: after stopping at 1, a move 72.8 units down (a tenth of 728)
  // reads 0.9 at once, without first winding back the extra travel.
  rig.DragTo(700, 405 - 1000 + 72.8f, IMouseMod(true), 1);
  EXPECT_NEAR(rig.knob->GetValue(), 0.9, 1e-6);
  rig.Release();
}

TEST(Knob, DragIsOneGestureInOrder) {
  KnobRig rig;
  rig.Press(700, 405);
  // Two steps of 182 send two Values, 0.25 and 0.5, between a single Begin and End.
  rig.DragTo(700, 405 - 364, IMouseMod(true), 2);
  rig.Release();
  EXPECT_EQ(Describe(rig.delegate.calls), "B0 V0:0.25 V0:0.5 E0");
  EXPECT_DOUBLE_EQ(rig.delegate.params[tovik::kDrive].value(), 12.0);
}

TEST(Knob, PressWithoutMovementSendsNothing) {
  KnobRig rig;
  // A press and release with no movement sends nothing, not even Begin.
  rig.Press(700, 405);
  rig.Release();
  EXPECT_TRUE(rig.delegate.calls.empty());
}

TEST(Knob, WheelNotchesAreCompleteGestures) {
  struct Case {
    const char* name;
    float notches;
    IMouseMod mod;
    double expected;
  } cases[] = {
      {"one notch up", 1.f, IMouseMod(), 0.51},
      {"one notch down", -1.f, IMouseMod(), 0.49},
      {"fine with Shift", 1.f, IMouseMod(false, false, true), 0.501},
      {"fine with Ctrl", -2.f, IMouseMod(false, false, false, true), 0.498},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KnobRig rig(kWarmthKnob);
    rig.SetParam(tovik::kWarmth, 50.0);
    // Every wheel event is its own Begin/Value/End. From 0.5 one notch moves 0.01, or 0.001 with
    // Shift or Ctrl, so -2 notches with Ctrl give 0.498.
    rig.Wheel(501, 420, c.notches, c.mod);
    EXPECT_NEAR(rig.knob->GetValue(), c.expected, 1e-9);
    ASSERT_EQ(rig.delegate.calls.size(), 3u);
    EXPECT_EQ(rig.delegate.calls[0].kind, HostCall::Begin);
    EXPECT_EQ(rig.delegate.calls[1].kind, HostCall::Value);
    EXPECT_NEAR(rig.delegate.calls[1].value, c.expected, 1e-9);
    EXPECT_EQ(rig.delegate.calls[2].kind, HostCall::End);
  }
}

TEST(Knob, WheelClampsAtTheEnds) {
  KnobRig rig(kMixKnob);  // Mix defaults to its maximum
  // Mix already sits at 1, so a notch up stays at 1.0.
  rig.Wheel(174, 465, 1.f);
  EXPECT_EQ(rig.knob->GetValue(), 1.0);
}

TEST(Knob, ClickOnTheValueOpensTheEntryWithoutADrag) {
  KnobRig rig;
  // y = 560 falls inside Drive's value rect (546 to 580), so the press opens the entry at once,
  // and the drag that follows neither moves the knob nor sends anything.
  rig.Press(700, 560);
  ASSERT_TRUE(rig.g->IsTextEntryOpen());
  EXPECT_EQ(rig.g->GetTextEntryRect(), IRECT(589, 546, 811, 580));
  EXPECT_EQ(rig.g->GetTextEntryString(), "0.00");
  rig.DragTo(700, 400);
  rig.Release();
  EXPECT_EQ(rig.knob->GetValue(), 0.0);
  EXPECT_TRUE(rig.delegate.calls.empty());

  // 30 is above Drive's range, so it is stored as 24, normalised 1, and sent as one
  // Begin/Value/End.
  rig.TypeIntoEntry("30");
  EXPECT_FALSE(rig.g->IsTextEntryOpen());
  EXPECT_DOUBLE_EQ(rig.delegate.params[tovik::kDrive].value(), 24.0);
  EXPECT_EQ(rig.knob->GetValue(), 1.0);
  EXPECT_EQ(Describe(rig.delegate.calls), "B0 V0:1 E0");
}

TEST(Knob, RightClickAnywhereOpensTheEntry) {
  for (const KnobPlacement* s : {&kDriveKnob, &kWarmthKnob, &kOutputKnob}) {
    SCOPED_TRACE(s->name);
    KnobRig rig(*s);
    const IMouseMod right(false, true);
    // A right press opens the entry at the value rect even on the dial, and the 80-unit drag after
    // it sends nothing to the host.
    rig.Press(s->cx, s->cy, right);
    rig.DragTo(s->cx, s->cy - 80, right);
    rig.Release(right);
    ASSERT_TRUE(rig.g->IsTextEntryOpen());
    EXPECT_EQ(rig.g->GetTextEntryRect(), s->value);
    EXPECT_TRUE(rig.delegate.calls.empty());
  }
}

TEST(Knob, EntryOnACompactKnob) {
  KnobRig rig(kOutputKnob);
  // The point lies inside Output's value rect, 1153 to 1253 across and 467 to 505 down.
  rig.Press(1200, 480);  // on the value readout
  ASSERT_TRUE(rig.g->IsTextEntryOpen());
  rig.TypeIntoEntry("-6");
  EXPECT_DOUBLE_EQ(rig.delegate.params[tovik::kOutput].value(), -6.0);
  EXPECT_NEAR(rig.knob->GetValue(), 18.0 / 36.0, 1e-12);
}

TEST(Knob, DoubleClickResetsToTheDefault) {
  struct Case {
    const KnobPlacement* placement;
    double plain;  // set before
    float x, y;    // where the double-click lands
    double expected;
  } cases[] = {
      {&kMixKnob, 20.0, 174, 465, 100.0},
      {&kDriveKnob, 18.0, 620, 320, 0.0},
      {&kOutputKnob, 6.0, 1085, 500, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement->name);
    KnobRig rig(*c.placement);
    rig.SetParam(c.placement->param, c.plain);
    // The double-clicks land away from the centre, at points inside each knob's drag square (Drive
    // at 620, 320), and the reset must still be sent as a gesture that finishes with End.
    rig.DoubleClick(c.x, c.y);
    EXPECT_DOUBLE_EQ(rig.delegate.params[c.placement->param].value(), c.expected);
    ASSERT_GE(rig.delegate.calls.size(), 3u);
    EXPECT_EQ(rig.delegate.calls.back().kind, HostCall::End);
  }
}

// --- Drawing.

std::vector<DrawCall> ArcsOf(const std::vector<DrawCall>& drawn) {
  // Gives the same result as rig.Ops(DrawCall::Arc), but works on any call list.
  std::vector<DrawCall> out;
  for (const DrawCall& d : drawn)
    if (d.op == DrawCall::Arc) out.push_back(d);
  return out;
}

TEST(KnobDraw, ArcAndPointerByValue) {
  struct Case {
    double v;
    std::size_t arcs;
    float theta;
  } cases[] = {{0.0, 2, -135.f}, {0.0001, 2, -134.973f}, {0.5, 5, 0.f}, {1.0, 5, 135.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    KnobRig rig;
    rig.knob->SetValueFromDelegate(c.v);
    const auto arcs = ArcsOf(rig.Draw());
    ASSERT_EQ(arcs.size(), c.arcs);
    // Well and track always span the whole 270 degrees.
    EXPECT_EQ(arcs[0].colour, tovik_ui::kColWell);
    EXPECT_EQ(arcs[1].colour, tovik_ui::kColKnobTrack);
    for (int i = 0; i < 2; ++i) {
      // The well and track radius is 104, which is 13 beyond Drive's r = 91.
      EXPECT_FLOAT_EQ(arcs[i].a[2], 104.f);
      EXPECT_FLOAT_EQ(arcs[i].a[3], -135.f);
      EXPECT_FLOAT_EQ(arcs[i].a[4], 135.f);
    }
    if (c.arcs == 5) {
      // The three value arcs are drawn in order: amber at alpha 22, full amber, then the highlight
      // at radius 102.
      EXPECT_EQ(arcs[2].colour, tovik_ui::kColAmber.WithAlpha(22));
      EXPECT_EQ(arcs[3].colour, tovik_ui::kColAmber);
      EXPECT_EQ(arcs[4].colour, tovik_ui::kColArcHighlight);
      EXPECT_FLOAT_EQ(arcs[4].a[2], 102.f);
      for (int i = 2; i < 5; ++i) {
        EXPECT_FLOAT_EQ(arcs[i].a[3], -135.f);
        EXPECT_NEAR(arcs[i].a[4], c.theta, 1e-3);
      }
    }
    // The pointer: from 0.65 to 0.94 of (r - 7) along theta.
    const auto lines = rig.Ops(DrawCall::Line);
    ASSERT_EQ(lines.size(), 1u);
    // The pointer is drawn clockwise from straight up (x adds sin, y subtracts cos). With r - 7 =
    // 84 it runs from 54.6 to 78.96 units out from the centre.
    const float phi = c.theta * 3.1415927f / 180.f;
    EXPECT_NEAR(lines[0].a[0], 700 + std::sin(phi) * 84 * 0.65f, 1e-3);
    EXPECT_NEAR(lines[0].a[1], 405 - std::cos(phi) * 84 * 0.65f, 1e-3);
    EXPECT_NEAR(lines[0].a[2], 700 + std::sin(phi) * 84 * 0.94f, 1e-3);
    EXPECT_NEAR(lines[0].a[3], 405 - std::cos(phi) * 84 * 0.94f, 1e-3);
    EXPECT_FLOAT_EQ(lines[0].a[4], 3.2f);
  }
}

TEST(KnobDraw, FaceImageUnderThePointerAndArcs) {
  KnobRig rig;
  const auto& drawn = rig.Draw();
  const auto face = std::find_if(drawn.begin(), drawn.end(),
                                 [](const DrawCall& d) { return d.op == DrawCall::Bitmap; });
  ASSERT_NE(face, drawn.end());
  // The face is 1.1·r on each side of the centre: 1.1 × 91 = 100.1.
  EXPECT_EQ(face->rect, IRECT(700 - 100.1f, 405 - 100.1f, 700 + 100.1f, 405 + 100.1f));
  // Every call before the face is checked, so no pointer line or arc may come before it; the face
  // lies underneath them.
  for (auto it = drawn.begin(); it != face; ++it) {
    EXPECT_NE(it->op, DrawCall::Line);
    EXPECT_NE(it->op, DrawCall::Arc);
  }
}

bool Inside(const IRECT& outer, const IRECT& r) {
  return r.L >= outer.L && r.T >= outer.T && r.R <= outer.R && r.B <= outer.B;
}

// The graphics context clips a control's drawing to GetRECT(): the whole arc with its glow
// must fit, or it is cut flat (the compact knobs' rectangles are tighter than the arc).
TEST(KnobDraw, NothingDrawnIsClipped) {
  for (const KnobPlacement* s : {&kDriveKnob, &kWarmthKnob, &kMixKnob, &kOutputKnob}) {
    SCOPED_TRACE(s->name);
    KnobRig rig(*s);
    rig.knob->SetValueFromDelegate(1.0);
    // A value of 1 and hovering draw the most, so every glow arc is included in the check.
    rig.Hover(s->cx, s->cy);
    rig.Draw();
    const IRECT drawRect = rig.knob->GetRECT();
    EXPECT_TRUE(Inside(drawRect, s->bounds));
    for (const DrawCall& arc : rig.Ops(DrawCall::Arc)) {
      // The reach is the radius plus half the stroke. The checked strip covers the left, top and
      // right edges only, because the 270-degree sweep leaves the bottom open.
      const float reach = arc.a[2] + arc.a[5] / 2;
      EXPECT_TRUE(Inside(drawRect, {arc.a[0] - reach, arc.a[1] - reach, arc.a[0] + reach,
                                    arc.a[1] - reach + 1}))
          << "arc of width " << arc.a[5];
    }
    for (const DrawCall& face : rig.Ops(DrawCall::Bitmap)) EXPECT_TRUE(Inside(drawRect, face.rect));
  }
}

struct TextCase {
  const KnobPlacement* placement;
  bool hover;
  // Each entry pairs the text with the rectangle it must be drawn in, in drawing order.
  std::vector<std::pair<std::string, IRECT>> texts;  // in drawing order
};

TEST(KnobDraw, TextsByStyleAndHover) {
  const TextCase cases[] = {
      {&kDriveKnob, false,
       {{"DRIVE", {579, 514, 821, 547}}, {"0.00 dB", {589, 546, 811, 580}}}},
      {&kWarmthKnob, false,
       {{"WARMTH", {405, 504, 597, 537}}, {"Smooth body", {405, 537, 597, 562}}}},
      {&kWarmthKnob, true,
       {{"WARMTH", {405, 504, 597, 537}},
        {"Smooth body", {405, 537, 597, 562}},
        {"0.0 %", {410, 562, 592, 585}}}},
      {&kMixKnob, false, {{"MIX", {242, 429, 385, 465}}, {"100.0 %", {242, 467, 342, 505}}}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.placement->name) + (c.hover ? " hovered" : ""));
    KnobRig rig(*c.placement);
    // Knobs with a sublabel show their value only when hovered (Warmth's "0.0 %"); Drive and Mix
    // show it all the time.
    if (c.hover) rig.Hover(c.placement->cx, c.placement->cy);
    rig.Draw();
    const auto texts = rig.Texts();
    ASSERT_EQ(texts.size(), c.texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].text, c.texts[i].first);
      EXPECT_EQ(texts[i].rect, c.texts[i].second);
    }
  }
}

TEST(KnobDraw, SublabelKnobShowsItsValueWhileDragged) {
  KnobRig rig(kBiteKnob);
  rig.Press(899, 420);
  // Bite's r = 66 gives a sweep of 528, so 264 up is half a sweep, which reads as "50.0 %".
  rig.DragTo(899, 420 - 264);
  rig.Draw();
  const auto texts = rig.Texts();
  ASSERT_EQ(texts.size(), 3u);
  // During the drag the value becomes a third text, at size 17 and in Bite's orange.
  EXPECT_EQ(texts[2].text, "50.0 %");
  EXPECT_EQ(texts[2].size, 17.f);
  EXPECT_EQ(texts[2].colour, tovik_ui::kColOrange);
}

}  // namespace
}  // namespace tovik_ui_test
