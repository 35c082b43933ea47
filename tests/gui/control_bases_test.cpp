/*
 * Drives the knob, slider and switch control bases through IGraphics mouse and wheel events, then
 * checks the normalised values they reach and what the fake delegate records. Bare makes each base
 * concrete. The Bases fixture attaches it to a 1400 × 700 editor with a recording canvas, and each
 * test reads the value back after every event.
 */
#include "framework/gui/control_bases.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/gui/graphics.h"
#include "tests/gui/fake_delegate.h"
#include "tests/gui/recording_canvas.h"

namespace tovik::gui::testing {
namespace {

// Makes an abstract control base concrete with an empty Draw and keeps the base constructors, so
// only the base's event handling is tested.
template <class Base>
struct Bare : Base {
  using Base::Base;
  void Draw(IGraphics&) override {}
};
using Knob = Bare<IKnobControlBase>;
using Slider = Bare<ISliderControlBase>;
using Switch = Bare<ISwitchControlBase>;

struct Bases : ::testing::Test {
  // Parameter 0 keeps the delegate's default double, 1 becomes a bool and 2 a three-option enum,
  // so switches bound to 1 and 2 have two and three states.
  FakeDelegate delegate{3};
  IGraphics g{delegate, 1400, 700, 60, 1.f};
  Bases() {
    g.SetCanvas(std::make_unique<RecordingCanvas>());
    delegate.Param(1).initBool("Active", true);
    delegate.Param(2).initEnum("Mode", 0, {"a", "b", "c"});
  }
  template <class C, class... A>
  C* Attach(A&&... args) {
    // AttachControl returns nullptr when a tag is already taken; these attaches pass no tag, so
    // the cast always gets the control that was passed in.
    return static_cast<C*>(g.AttachControl(std::make_unique<C>(std::forward<A>(args)...)));
  }
};

// The DRIVE knob's geometry: drag bounds 182 high (r = 91), gearing 4.
struct KnobDrag : Knob {
  // With drag bounds 182 high, r = 91, so a full sweep takes 8r = 728 pixels and, ten times finer,
  // 7280.
  KnobDrag() : Knob(IRECT{589, 294, 811, 603}, 0) {}
  IRECT GetKnobDragBounds() override { return {609, 314, 791, 496}; }
};

TEST_F(Bases, KnobDragIsGearedClampsAndKeepsItsDragValue) {
  auto* k = Attach<KnobDrag>();
  struct Step {
    float dy;
    bool shift;
    double expected;
  } steps[] = {
      {-364, false, 0.5},   // 8r of travel is a full sweep
      {-364, true, 0.55},   // ten times finer with Shift
      {-2000, false, 1.0},  // clamped at the top
      {18.2f, false, 0.975},  // back down at once: the drag value was clamped too
  };
  // The steps accumulate. First, 364/728 = 0.5. Then 364/7280 adds 0.05, giving 0.55. Then -2000
  // would pass 1 and is clamped to 1.0. Finally 18.2/728 = 0.025 downward gives 0.975, counted
  // from 1.0 and not from the unclamped sum.
  g.OnMouseDown(700, 400, IMouseMod(true));
  EXPECT_TRUE(k->IsMouseDown());
  for (const Step& s : steps) {
    g.OnMouseDrag(700, 400, 0, s.dy, IMouseMod(true, false, s.shift));
    EXPECT_NEAR(k->GetValue(), s.expected, 1e-6);
  }
  g.OnMouseUp(700, 400, IMouseMod());
  EXPECT_FALSE(k->IsMouseDown());
}

TEST_F(Bases, KnobWithCtrlIsFineToo) {
  auto* k = Attach<KnobDrag>();
  g.OnMouseDown(700, 400, IMouseMod(true));
  // The fourth IMouseMod flag gives the same tenfold finer gearing as the third: 364/7280 = 0.05
  // from a start of 0.
  g.OnMouseDrag(700, 400, 0, -364, IMouseMod(true, false, false, true));
  EXPECT_NEAR(k->GetValue(), 0.05, 1e-9);
}

struct WheelCase {
  double start;
  float notches;
  bool fine;
  double expected;
};

TEST_F(Bases, WheelStepsAndClampsOnKnobsAndSliders) {
  auto* k = Attach<Knob>(IRECT{0, 0, 100, 100}, 0);
  auto* s = Attach<Slider>(IRECT{200, 0, 400, 40}, 0);
  // A notch moves 0.01 and a fine notch 0.001, times the notch count. So 0.5 − 2 × 0.01 = 0.48,
  // while 0.995 + 0.01 clamps to 1.0 and 0 − 0.001 clamps to 0.0.
  const WheelCase cases[] = {{0.5, 1, false, 0.51}, {0.5, -2, false, 0.48}, {0.5, 1, true, 0.501},
                             {0.995, 1, false, 1.0}, {0.0, -1, true, 0.0}};
  for (IControl* c : {static_cast<IControl*>(k), static_cast<IControl*>(s)}) {
    for (const WheelCase& w : cases) {
      c->SetValue(w.start);
      g.OnMouseWheel(c->GetRECT().MW(), c->GetRECT().MH(), IMouseMod(false, false, w.fine),
                     w.notches);
      EXPECT_NEAR(c->GetValue(), w.expected, 1e-12);
    }
  }
}

TEST_F(Bases, SliderSnapsToThePointerInThousandths) {
  // BASS: control (61, 347, 384, 412), track (180, 367, 372, 389).
  struct TrackSlider : Slider {
    TrackSlider() : Slider(IRECT{61, 347, 384, 412}, 0) {}
    void OnResize() override { track_ = {180, 367, 372, 389}; }
  };
  auto* s = Attach<TrackSlider>();
  const struct {
    float x;
    double expected;
  } cases[] = {{276, 0.5}, {100, 0.0}, {380, 1.0}, {181, 0.005}, {180, 0.0}, {372, 1.0},
               {180.5f, 0.003} /* 0.0026 */};
  for (const auto& c : cases) {
    g.OnMouseDown(c.x, 378, IMouseMod(true));
    EXPECT_DOUBLE_EQ(s->GetValue(), c.expected) << c.x;
    g.OnMouseUp(c.x, 378, IMouseMod());
  }
  g.OnMouseDown(200, 378, IMouseMod(true));
  g.OnMouseDrag(276, 300, 76, -78, IMouseMod(true));  // the default drag snaps too
  EXPECT_DOUBLE_EQ(s->GetValue(), 0.5);
  EXPECT_TRUE(s->IsMouseDown());
  g.OnMouseUp(276, 300, IMouseMod());
  EXPECT_FALSE(s->IsMouseDown());
}

TEST_F(Bases, SwitchTogglesStepsAndIgnoresTheRightButton) {
  auto* two = Attach<Switch>(IRECT{0, 0, 10, 10}, 1);
  auto* three = Attach<Switch>(IRECT{20, 0, 30, 10}, 2);
  EXPECT_EQ(two->NStates(), 2);
  EXPECT_EQ(three->NStates(), 3);
  EXPECT_EQ(two->GetValue(), 1.0);  // Active defaults to on
  const struct {
    IControl* c;
    double before;
    IMouseMod mod;
    double after;
  } cases[] = {
      {two, 1.0, IMouseMod(true), 0.0}, {two, 0.0, IMouseMod(true), 1.0},
      {two, 0.3, IMouseMod(true), 0.0},  // only exactly 0 turns on
      {two, 0.0, IMouseMod(false, true), 0.0}, {three, 0.0, IMouseMod(true), 0.5},
      {three, 0.5, IMouseMod(true), 1.0}, {three, 1.0, IMouseMod(true), 0.0},
  };
  for (const auto& c : cases) {
    c.c->SetValue(c.before);
    const float x = c.c->GetRECT().MW();
    g.OnMouseDown(x, 5, c.mod);
    EXPECT_DOUBLE_EQ(c.c->GetValue(), c.after);
    g.OnMouseUp(x, 5, IMouseMod());
  }
}

TEST_F(Bases, MarkingClampsEverySlotAndPluginValuesSendNothing) {
  auto* k = Attach<Knob>(IRECT{0, 0, 100, 100}, 0);
  k->SetValue(1.7);
  k->SetDirty(false);
  EXPECT_EQ(k->GetValue(), 1.0);
  k->SetValue(-0.2);
  k->SetDirty(false);
  EXPECT_EQ(k->GetValue(), 0.0);
  k->ClearDirty();
  // A value coming from the plug-in side marks the control dirty, yet it sends nothing back
  // through the delegate.
  k->SetValueFromDelegate(0.4);
  EXPECT_TRUE(k->IsDirty());
  EXPECT_EQ(k->GetValue(), 0.4);
  EXPECT_TRUE(delegate.calls.empty());
}

TEST_F(Bases, ResetSendsTheParametersDefault) {
  // A default of 100 in 0..100 normalises to 1.0, the value that SetValueToDefault must reach and
  // report.
  delegate.Param(0).initDouble("Mix", 100.0, 0.0, 100.0, 0.1, "%");
  auto* k = Attach<Knob>(IRECT{0, 0, 100, 100}, 0);
  k->SetValue(0.2);
  k->SetValueToDefault();
  EXPECT_EQ(k->GetValue(), 1.0);
  EXPECT_EQ(delegate.Log(), (std::vector<std::string>{"begin 0", "value 0 1.000000", "end 0"}));
}

}  // namespace
}  // namespace tovik::gui::testing
