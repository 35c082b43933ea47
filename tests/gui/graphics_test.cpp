/*
 * Exercises IGraphics end to end with a fake delegate, a fake platform window and a recording
 * canvas. It covers hit testing, mouse capture, begin/value/end gestures to the host, the text
 * entry field, draw and screen scaling with the corner grip, hover and tooltips, layers, repaint
 * and resources. The Fixture builds one 1400 × 700 editor, opens the window at its size and limits
 * the draw scale to 0.65..1.5. Probe controls append their events to log, while delegate calls are
 * read from the delegate. Parameterised suites run a table of cases through one test body each.
 */
#include "framework/gui/graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/gui/fake_delegate.h"
#include "tests/gui/fake_window.h"
#include "tests/gui/recording_canvas.h"
#include "tests/gui/test_controls.h"

namespace tovik::gui::testing {
namespace {

using Log = std::vector<std::string>;

class Grip : public ICornerResizerControl {
 public:
  // Spans the whole editor with a grip size of 26. The scaling cases show the grip taking the
  // bottom-right 26 logical units at scale 1, and 26 divided by the draw scale otherwise.
  Grip() : ICornerResizerControl({0, 0, 1400, 700}, 26.f) {}
  void Draw(IGraphics&) override {}
};

// A knob base bound to a parameter that resets on double-click and opens the entry field on a
// right-button press, as the editor's knobs do.
class TestKnob : public IKnobControlBase {
 public:
  TestKnob(const IRECT& r, int param) : IKnobControlBase(r, param) {}
  void OnMouseDown(float x, float y, const IMouseMod& m) override {
    // Here the second IMouseMod flag selects this branch. It opens the entry field over the knob's
    // top 20 units instead of starting a drag.
    if (m.R) PromptUserInput({rect_.L, rect_.T, rect_.R, rect_.T + 20});
    else IKnobControlBase::OnMouseDown(x, y, m);
  }
  // The reset performs a whole edit, so the release that follows the double-click adds no delegate
  // call.
  void OnMouseDblClick(float, float, const IMouseMod&) override { SetValueToDefault(); }
  void Draw(IGraphics&) override {}
};

struct Fixture : ::testing::Test {
  FakeDelegate delegate{4};
  IGraphics g{delegate, 1400, 700, 60, 1.f};
  // Kept before ownership moves into g, so tests can still read the recorded drawing calls.
  RecordingCanvas* canvas = nullptr;
  FakeWindow window;
  Log log;

  Fixture() {
    auto c = std::make_unique<RecordingCanvas>();
    canvas = c.get();
    g.SetCanvas(std::move(c));
    // Opened at the editor's size, so later resizes show up as changes to width and height.
    window.Open(0, g.WindowWidth(), g.WindowHeight());
    g.SetPlatformWindow(&window);
    // The scaling and grip-drag cases expect every draw scale to be clamped into this range.
    g.SetScaleConstraints(0.65f, 1.5f);
  }
  // Each event the control receives appears in log prefixed by its name, as the expected logs
  // show.
  ProbeControl* Probe(const IRECT& r, const char* name, int tag = kNoTag, int param = kNoParameter) {
    return static_cast<ProbeControl*>(
        g.AttachControl(std::make_unique<ProbeControl>(r, param, &log, name), tag));
  }
  Grip* AttachGrip() {
    auto grip = std::make_unique<Grip>();
    Grip* p = grip.get();
    // Goes through AttachCornerResizer, not AttachControl; the next test shows the grip hit before
    // any control, even one attached later.
    g.AttachCornerResizer(std::move(grip));
    return p;
  }
};

// --- Hit testing and stacking

TEST_F(Fixture, HitTestTakesTheLastAttachedSkipsIgnoredAndExcludesRightAndBottomEdges) {
  ProbeControl* a = Probe({0, 0, 100, 100}, "a");
  ProbeControl* b = Probe({50, 50, 150, 150}, "b");
  ProbeControl* ignored = Probe({60, 60, 70, 70}, "ignored");
  ignored->SetIgnoreMouse(true);
  // Given the excluded right and bottom edges, a zero-size rectangle contains no point, so it
  // never wins a hit.
  Probe({0, 0, 0, 0}, "empty");
  struct Case {
    float x, y;
    IControl* expected;
  } cases[] = {
      {75, 75, b},       // b is above a; the ignoring control above both is skipped
      {10, 10, a},       {99.9f, 10, a}, {100, 10, nullptr},  // right edge excluded
      {10, 99.9f, a},    {10, 100, nullptr},                  // bottom edge excluded
      {50, 50, b},       // left/top edges included
      {149.9f, 149.9f, b}, {150, 120, nullptr}, {0, 0, a},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g.GetMouseControl(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(Fixture, TheGripIsHitFirstEvenUnderALaterControl) {
  Grip* grip = AttachGrip();
  Probe({0, 0, 1400, 700}, "cover");
  // 1390 lies inside the grip's 1374..1400 span; 1370 lies outside it.
  EXPECT_EQ(g.GetMouseControl(1390, 690), grip);
  EXPECT_NE(g.GetMouseControl(1370, 690), grip);
}

TEST_F(Fixture, ATakenTagRefusesTheAttachAndDestroysTheControl) {
  struct Tracked : ProbeControl {
    bool* gone;
    Tracked(bool* g) : ProbeControl({0, 0, 10, 10}), gone(g) {}
    ~Tracked() override { *gone = true; }
  };
  ProbeControl* first = Probe({0, 0, 10, 10}, "first", 100);
  bool gone = false;
  // Tag 100 is taken, so the attach returns nullptr and the refused control is destroyed, as the
  // flag set by its destructor shows. The count and the first holder stay unchanged.
  EXPECT_EQ(g.AttachControl(std::make_unique<Tracked>(&gone), 100), nullptr);
  EXPECT_TRUE(gone);
  EXPECT_EQ(g.NControls(), 1);
  EXPECT_EQ(g.GetControlWithTag(100), first);
  EXPECT_NE(g.AttachControl(std::make_unique<ProbeControl>(IRECT{0, 0, 1, 1}), 101), nullptr);
  EXPECT_EQ(g.GetControlWithTag(7), nullptr);
}

// --- Capture

TEST_F(Fixture, ThePressedControlGetsDragAndReleaseEvenOutsideTheWindow) {
  Probe({0, 0, 100, 100}, "a");
  Probe({100, 0, 200, 100}, "b");
  g.OnMouseDown(10, 10, IMouseMod(true));
  // Once pressed, the control keeps every drag and the release, whether over b or far outside the
  // window. Capture is cleared at release.
  g.OnMouseDrag(150, 50, 140, 40, IMouseMod(true));  // over b
  g.OnMouseDrag(-50, 2000, -200, 1950, IMouseMod(true));
  g.OnMouseUp(-50, 2000, IMouseMod());
  EXPECT_EQ(log, (Log{"a down 10 10", "a drag 150 50", "a drag -50 2000", "a up -50 2000"}));
  EXPECT_EQ(g.GetCapturedControl(), nullptr);
}

TEST_F(Fixture, LosingThePlatformCaptureEndsThePress) {
  ProbeControl* a = Probe({0, 0, 100, 100}, "a", kNoTag, 0);
  g.OnMouseDown(10, 10, IMouseMod(true));
  a->Send(0.25);
  // Losing capture acts as a release at the last press point, and it also closes the gesture that
  // Send opened.
  g.OnCaptureLost();
  EXPECT_EQ(log, (Log{"a down 10 10", "a up 10 10"}));
  EXPECT_EQ(delegate.Log(), (Log{"begin 0", "value 0 0.250000", "end 0"}));
}

TEST_F(Fixture, DoubleClickGoesToControlsThatWantItOthersGetAPress) {
  ProbeControl* a = Probe({0, 0, 100, 100}, "a");
  Probe({100, 0, 200, 100}, "b");
  a->SetWantsDblClick(true);
  g.OnMouseDblClick(10, 10, IMouseMod(true));
  g.OnMouseUp(10, 10, IMouseMod());
  // GetControl(1) is b, the second control attached; with no wish for double-clicks it gets a
  // plain press.
  static_cast<IControl*>(g.GetControl(1))->SetWantsDblClick(false);
  g.OnMouseDblClick(110, 10, IMouseMod(true));
  g.OnMouseUp(110, 10, IMouseMod());
  EXPECT_EQ(log, (Log{"a dbl", "a up 10 10", "b down 110 10", "b up 110 10"}));
}

// --- Gestures

struct GestureCase {
  // name labels the instantiated case, act runs events on the editor, and expected is the delegate
  // log those events must produce.
  const char* name;
  void (*act)(IGraphics&, FakeDelegate&);
  Log expected;
};

class Gestures : public ::testing::TestWithParam<GestureCase> {};

TEST_P(Gestures, ReachTheHostInOrder) {
  // Each case gets its own delegate and editor. Parameter 0 defaults to 50, is set to 20 and
  // pushed in as 0.2, so the knob starts at 0.2 without any delegate call.
  FakeDelegate d{2};
  d.Param(0).initDouble("Drive", 50.0, 0.0, 100.0, 0.1, "%");
  IGraphics g(d, 1400, 700, 60, 1.f);
  g.SetCanvas(std::make_unique<RecordingCanvas>());
  g.AttachControl(std::make_unique<TestKnob>(IRECT{100, 100, 200, 200}, 0));
  d.Param(0).set(20.0);
  g.SetParameterValueFromDelegate(0, 0.2);
  GetParam().act(g, d);
  EXPECT_EQ(d.Log(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gestures,
    ::testing::Values(
        GestureCase{"DragOpensAtFirstValueClosesAtRelease",
                    [](IGraphics& g, FakeDelegate&) {
                      // Each 10-pixel step up adds 0.025 (10 of 400), so 0.2 becomes 0.225 and
                      // then 0.25. Begin comes with the first change and end at release.
                      g.OnMouseDown(150, 150, IMouseMod(true));
                      g.OnMouseDrag(150, 140, 0, -10, IMouseMod(true));
                      g.OnMouseDrag(150, 130, 0, -10, IMouseMod(true));
                      g.OnMouseUp(150, 130, IMouseMod());
                    },
                    {"begin 0", "value 0 0.225000", "value 0 0.250000", "end 0"}},
        GestureCase{"PressWithoutChangeSendsNothing",
                    [](IGraphics& g, FakeDelegate&) {
                      // A press without movement opens no gesture at all.
                      g.OnMouseDown(150, 150, IMouseMod(true));
                      g.OnMouseUp(150, 150, IMouseMod());
                    },
                    {}},
        GestureCase{"EachWheelNotchIsWhole",
                    [](IGraphics& g, FakeDelegate&) {
                      // Each notch is a separate begin/value/end. 0.2 + 0.01 gives 0.21, then a
                      // fine notch down gives 0.209.
                      g.OnMouseWheel(150, 150, IMouseMod(), 1.f);
                      g.OnMouseWheel(150, 150, IMouseMod(false, false, true), -1.f);
                    },
                    {"begin 0", "value 0 0.210000", "end 0", "begin 0", "value 0 0.209000",
                     "end 0"}},
        GestureCase{"ResetOnDoubleClickIsWholeAndTheReleaseAddsNothing",
                    [](IGraphics& g, FakeDelegate&) {
                      // Resets to the default 50 of 0..100, normalised 0.5.
                      g.OnMouseDblClick(150, 150, IMouseMod(true));
                      g.OnMouseUp(150, 150, IMouseMod());
                    },
                    {"begin 0", "value 0 0.500000", "end 0"}},
        GestureCase{"EntryConfirmedWithEnterIsOneWholeEdit",
                    [](IGraphics& g, FakeDelegate&) {
                      // Typing 30 and pressing Enter sends 30 of 100 = 0.3 as one edit.
                      g.OnMouseDown(150, 150, IMouseMod(false, true));
                      g.OnMouseUp(150, 150, IMouseMod());
                      g.OnKeyDown({EKey::Char, '3'});
                      g.OnKeyDown({EKey::Char, '0'});
                      g.OnKeyDown({EKey::Enter});
                    },
                    {"begin 0", "value 0 0.300000", "end 0"}},
        GestureCase{"EntryConfirmedDuringAPressIsStillWhole",
                    [](IGraphics& g, FakeDelegate&) {
                      // The entry is confirmed while the button is still down. The value 7 gives
                      // 0.07, and the later release adds nothing.
                      g.OnMouseDown(150, 150, IMouseMod(false, true));
                      g.OnKeyDown({EKey::Char, '7'});
                      g.OnKeyDown({EKey::Enter});
                      g.OnMouseUp(150, 150, IMouseMod());
                    },
                    {"begin 0", "value 0 0.070000", "end 0"}},
        GestureCase{"EscapeSendsNothing",
                    [](IGraphics& g, FakeDelegate&) {
                      g.OnMouseDown(150, 150, IMouseMod(false, true));
                      g.OnMouseUp(150, 150, IMouseMod());
                      g.OnKeyDown({EKey::Char, '3'});
                      // Escape closes the field and discards the typed 3.
                      g.OnKeyDown({EKey::Escape});
                    },
                    {}},
        GestureCase{"FocusLossConfirms",
                    [](IGraphics& g, FakeDelegate&) {
                      g.OnMouseDown(150, 150, IMouseMod(false, true));
                      g.OnMouseUp(150, 150, IMouseMod());
                      g.OnKeyDown({EKey::Char, '9'});
                      // Losing focus confirms the typed 9 as 0.09.
                      g.OnFocusLost();
                    },
                    {"begin 0", "value 0 0.090000", "end 0"}},
        GestureCase{"ClickElsewhereConfirmsTypedOutOfRangeIsClamped",
                    [](IGraphics& g, FakeDelegate&) {
                      g.OnMouseDown(150, 150, IMouseMod(false, true));
                      g.OnMouseUp(150, 150, IMouseMod());
                      // 1234567 is far above 100, so once the press elsewhere confirms the entry,
                      // the value sent is clamped to 1.0.
                      for (char c : std::string("1234567")) g.OnKeyDown({EKey::Char, c});
                      g.OnMouseDown(600, 600, IMouseMod(true));
                      g.OnMouseUp(600, 600, IMouseMod());
                    },
                    {"begin 0", "value 0 1.000000", "end 0"}},
        GestureCase{"ValuesFromThePlugInSendNothing",
                    [](IGraphics& g, FakeDelegate&) { g.SetParameterValueFromDelegate(0, 0.9); },
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fixture, EntryFieldIsPrefilledWithoutUnitTakesKeyFocusAndKeysGoNowhereWhenClosed) {
  delegate.Param(0).initDouble("Warmth", 37.5, 0.0, 100.0, 0.1, "%");
  auto* knob = g.AttachControl(std::make_unique<TestKnob>(IRECT{100, 100, 200, 200}, 0));
  // With no field open, OnKeyDown reports the key as not taken.
  EXPECT_FALSE(g.OnKeyDown({EKey::Char, '1'}));
  g.OnMouseDown(150, 150, IMouseMod(false, true));
  ASSERT_TRUE(g.IsTextEntryOpen());
  // The field is prefilled with the current 37.5 without its % unit, at the rectangle TestKnob
  // requested.
  EXPECT_EQ(g.GetTextEntryString(), "37.5");
  EXPECT_EQ(g.GetTextEntryRect(), (IRECT{100, 100, 200, 120}));
  EXPECT_TRUE(window.keyFocus);
  EXPECT_TRUE(g.OnKeyDown({EKey::Char, 'x'}));  // refused but taken
  EXPECT_EQ(g.GetTextEntryString(), "37.5");
  g.OnKeyDown({EKey::Escape});
  EXPECT_FALSE(g.IsTextEntryOpen());
  EXPECT_FALSE(window.keyFocus);
  // After Escape the knob still holds 37.5 of 100, which is 0.375.
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.375);
}

// --- Scaling and the grip

struct ScaleCase {
  const char* name;
  float drawScale;
  float screenScale;
  int width, height;
  IRECT grip;
};

class Scaling : public Fixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(Scaling, PhysicalSizeAndGripFollowTheScales) {
  Grip* grip = AttachGrip();
  const ScaleCase& c = GetParam();
  g.SetScreenScale(c.screenScale);
  // The window is 1400 × 700 times the clamped draw scale times the screen scale. For example, 1.2
  // × 1.5 = 1.8 gives 2520 × 1260, and 3 clamps to 1.5, giving 2100 × 1050.
  g.Resize(1400, 700, c.drawScale, true);
  EXPECT_EQ(g.WindowWidth(), c.width);
  EXPECT_EQ(g.WindowHeight(), c.height);
  EXPECT_EQ(window.width, c.width);
  EXPECT_EQ(window.height, c.height);
  const IRECT r = grip->GetRECT();
  // Only left and top come from the table, and the grip stays anchored at the editor's logical
  // corner. At 0.65 it measures 26 / 0.65 = 40, so its left and top are 1360 and 660.
  EXPECT_FLOAT_EQ(r.L, c.grip.L);
  EXPECT_FLOAT_EQ(r.T, c.grip.T);
  EXPECT_EQ(r.R, 1400.f);
  EXPECT_EQ(r.B, 700.f);
  EXPECT_EQ(grip->GetTargetRECT(), r);
  // When a resize reached the delegate, the last one carries the new physical size and asks the
  // host.
  if (!delegate.calls.empty()) {
    const DelegateCall& last = delegate.calls.back();
    EXPECT_EQ(last.width, c.width);
    EXPECT_EQ(last.height, c.height);
    EXPECT_TRUE(last.askHost);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Scaling,
    ::testing::Values(ScaleCase{"Unit", 1.f, 1.f, 1400, 700, {1374, 674, 1400, 700}},
                      ScaleCase{"Largest", 1.5f, 1.f, 2100, 1050, {1400 - 26 / 1.5f, 700 - 26 / 1.5f, 0, 0}},
                      ScaleCase{"Smallest", 0.65f, 1.f, 910, 455, {1360, 660, 0, 0}},
                      ScaleCase{"AboveLimitClamped", 3.f, 1.f, 2100, 1050, {1400 - 26 / 1.5f, 700 - 26 / 1.5f, 0, 0}},
                      ScaleCase{"BelowLimitClamped", 0.1f, 1.f, 910, 455, {1360, 660, 0, 0}},
                      ScaleCase{"ScreenTwo", 1.f, 2.f, 2800, 1400, {1374, 674, 0, 0}},
                      ScaleCase{"ScreenTwoSmallest", 0.65f, 2.f, 1820, 910, {1360, 660, 0, 0}},
                      ScaleCase{"ScreenOneAndAHalf", 1.2f, 1.5f, 2520, 1260, {1400 - 26 / 1.2f, 700 - 26 / 1.2f, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fixture, ResizeToTheSameSizeAndScaleDoesNothing) {
  // The first call matches the current size and scale and sends nothing. The second sends 1400 ×
  // 1.2 = 1680 by 840 without asking the host. The third repeats the second and is skipped.
  g.Resize(1400, 700, 1.f, true);
  g.Resize(1400, 700, 1.2f, false);
  g.Resize(1400, 700, 1.2f, true);
  EXPECT_EQ(delegate.Log(), (Log{"resize 1680x840"}));
}

TEST_F(Fixture, GripDoubleClickReturnsToOneAskingTheHost) {
  AttachGrip();
  g.Resize(1400, 700, 1.3f, false);
  delegate.calls.clear();
  // This point lies inside the grip, so the double-click returns the scale to 1 and asks the host.
  g.OnMouseDblClick(1395, 695, IMouseMod(true));
  g.OnMouseUp(1395, 695, IMouseMod());
  EXPECT_EQ(g.GetDrawScale(), 1.f);
  EXPECT_EQ(delegate.Log(), (Log{"resize 1400x700 ask"}));
}

struct DragCase {
  const char* name;
  float x, y;  // where the pointer is dragged, in logical units at scale 1
  float scale;
};

class GripDrag : public Fixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(GripDrag, ScalesByTheSmallerRatioWithinTheLimits) {
  AttachGrip();
  // A press inside the grip starts a drag resize, which lasts until release.
  g.OnMouseDown(1390, 690, IMouseMod(true));
  EXPECT_TRUE(g.IsInDragResize());
  g.OnMouseDrag(GetParam().x, GetParam().y, 0, 0, IMouseMod(true));
  g.OnMouseUp(GetParam().x, GetParam().y, IMouseMod());
  EXPECT_FALSE(g.IsInDragResize());
  EXPECT_FLOAT_EQ(g.GetDrawScale(), GetParam().scale);
  if (GetParam().scale != 1.f) {
    EXPECT_TRUE(delegate.calls.back().askHost);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GripDrag,
                         ::testing::Values(DragCase{"Larger", 1390 * 1.3f, 690 * 1.2f, 1.2f},
                                           DragCase{"Smaller", 1390 * 0.8f, 690 * 0.9f, 0.8f},
                                           DragCase{"FarBeyondTheWindow", 5000, 5000, 1.5f},
                                           DragCase{"TowardsTheTopLeft", 10, 10, 0.65f},
                                           DragCase{"NoMove", 1390, 690, 1.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fixture, GripDragFollowsThePointerAcrossSteps) {
  AttachGrip();
  g.OnMouseDown(1390, 690, IMouseMod(true));
  // The second pointer position is given in the new, smaller logical units, so at scale 1.2 it
  // still means 1.3 relative to the drag start.
  g.OnMouseDrag(1390 * 1.2f, 690 * 1.2f, 0, 0, IMouseMod(true));  // -> 1.2
  // The window now maps the same device pointer to smaller logical units.
  g.OnMouseDrag(1390 * 1.3f / 1.2f, 690 * 1.3f / 1.2f, 0, 0, IMouseMod(true));
  EXPECT_NEAR(g.GetDrawScale(), 1.3f, 1e-5);
}

TEST_F(Fixture, GripSetsTheResizeCursorWhileThePointerIsOverIt) {
  Grip* grip = AttachGrip();
  g.EnableMouseOver(true);
  window.cursor = ECursor::Hand;
  // The window and editor both start with the hand cursor, so the test can see it come back.
  g.SetMouseCursor(ECursor::Hand);
  g.OnMouseOver(1390, 690, IMouseMod(), 0.0);
  EXPECT_EQ(window.cursor, ECursor::SizeNWSE);
  EXPECT_TRUE(grip->GetMouseIsOver());
  g.OnMouseOver(1391, 691, IMouseMod(), 0.01);
  // Leaving the grip for an ordinary point restores the cursor set before it, not the arrow.
  g.OnMouseOver(700, 300, IMouseMod(), 0.02);
  EXPECT_EQ(window.cursor, ECursor::Hand);
  EXPECT_FALSE(grip->GetMouseIsOver());
}

// --- Hover and tooltips

TEST_F(Fixture, HoverFlagsEnterAndLeaveAndTooltipsAfterARest) {
  ProbeControl* a = Probe({0, 0, 100, 100}, "a");
  ProbeControl* b = Probe({100, 0, 200, 100}, "b");
  ProbeControl* passive = Probe({300, 0, 400, 100}, "passive");
  passive->SetIgnoreMouse(true);
  passive->SetTooltip("never");
  a->SetTooltip("A tip");
  b->SetTooltip("B tip");
  g.EnableTooltips(true);
  g.DrawAll();
  // Times are seconds supplied by the caller. A tooltip appears only after the pointer rests for
  // kTooltipDelaySeconds, not after half that.
  g.OnMouseOver(10, 10, IMouseMod(), 10.0);
  EXPECT_TRUE(a->GetMouseIsOver());
  g.OnFrame(10.0 + kTooltipDelaySeconds / 2, nullptr);
  EXPECT_EQ(g.GetShownTooltip(), "");
  g.OnFrame(10.0 + kTooltipDelaySeconds + 0.01, nullptr);
  EXPECT_EQ(g.GetShownTooltip(), "A tip");
  // Moving onto b hides the shown tooltip and moves the hover flags from a to b.
  g.OnMouseOver(110, 10, IMouseMod(), 11.0);
  EXPECT_FALSE(a->GetMouseIsOver());
  EXPECT_TRUE(b->GetMouseIsOver());
  EXPECT_EQ(g.GetShownTooltip(), "");
  // A control that ignores the mouse gets no hover and shows no tooltip, however long the pointer
  // rests.
  g.OnMouseOver(310, 10, IMouseMod(), 12.0);
  g.OnFrame(13.0, nullptr);
  EXPECT_EQ(g.GetShownTooltip(), "");
  EXPECT_FALSE(passive->GetMouseIsOver());
  g.OnMouseOver(20, 20, IMouseMod(), 14.0);
  // OnMouseOut ends the hover on a, giving the final "a out".
  g.OnMouseOut();
  EXPECT_EQ(log, (Log{"a over", "a out", "b over", "b out", "a over", "a out"}));
}

TEST_F(Fixture, TheTooltipIsDrawnInsideTheEditor) {
  ProbeControl* a = Probe({1300, 600, 1400, 700}, "a");
  a->SetTooltip("A long tooltip text near the corner");
  g.EnableTooltips(true);
  g.DrawAll();
  g.OnMouseOver(1390, 690, IMouseMod(), 0.0);
  canvas->Clear();
  // A whole second has passed since the pointer came to rest at time 0, so this frame draws the
  // tooltip. Its box must stay within 0..1400 by 0..700 even for long text near the corner.
  ASSERT_TRUE(g.OnFrame(1.0, nullptr));
  const auto texts = canvas->Find("DrawText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "A long tooltip text near the corner");
  const IRECT box = canvas->Find("FillRoundRect").back().rect;
  EXPECT_GE(box.L, 0.f);
  EXPECT_GE(box.T, 0.f);
  EXPECT_LE(box.R, 1400.f);
  EXPECT_LE(box.B, 700.f);
}

// --- Layers

TEST_F(Fixture, LayersTurnInvalidAfterAScaleChangeOrAMoveOfTheirControl) {
  ProbeControl* a = Probe({0, 0, 100, 100}, "a");
  // A null layer never checks as valid.
  EXPECT_FALSE(g.CheckLayer(nullptr));
  auto make = [&] {
    g.StartLayer(a, {0, 0, 100, 100});
    return g.EndLayer();
  };
  ILayerPtr layer = make();
  EXPECT_TRUE(g.CheckLayer(layer));
  // Changing the draw scale, the screen scale or the owning control's rectangle each invalidates a
  // layer. A layer made after the change checks as valid.
  g.Resize(1400, 700, 1.2f, false);
  EXPECT_FALSE(g.CheckLayer(layer));
  layer = make();
  EXPECT_TRUE(g.CheckLayer(layer));
  g.SetScreenScale(2.f);
  EXPECT_FALSE(g.CheckLayer(layer));
  layer = make();
  a->SetRECT({0, 0, 100, 90});
  EXPECT_FALSE(g.CheckLayer(layer));
  layer = make();
  EXPECT_TRUE(g.CheckLayer(layer));
  // A further layer for the same control checks as valid too.
  ILayerPtr other = make();
  EXPECT_TRUE(g.CheckLayer(other));
}

// --- Repaint

TEST_F(Fixture, OnlyDirtyControlsAreRepaintedClippedToTheirRectangles) {
  ProbeControl* panel = Probe({0, 0, 1400, 700}, "panel");
  ProbeControl* a = Probe({100, 100, 200, 200}, "a");
  ProbeControl* far = Probe({800, 500, 900, 600}, "far");
  // DrawAll paints everything and leaves no dirty area, so the next frame draws nothing and
  // returns false.
  g.DrawAll();
  EXPECT_EQ(g.DirtyArea(), IRECT{});
  canvas->Clear();
  EXPECT_FALSE(g.OnFrame(1.0, nullptr));  // nothing changed: no repaint at all
  EXPECT_TRUE(canvas->calls.empty());

  a->SetDirty(false);
  IRECT device;
  // Marking a dirty makes the frame return true and report the repainted area in device units,
  // here a's rectangle at scale 1.
  ASSERT_TRUE(g.OnFrame(2.0, &device));
  EXPECT_EQ(device, (IRECT{100, 100, 200, 200}));
  // far lies outside the dirty area, so it keeps its single draw from DrawAll.
  EXPECT_EQ(far->draws, 1);
  EXPECT_EQ(panel->draws, 2);  // under a, so painted again below it
  EXPECT_EQ(a->draws, 2);
  // Each control draws inside its own clip.
  const auto clips = canvas->Find("ClipToRect");
  ASSERT_GE(clips.size(), 3u);
  EXPECT_EQ(clips[0].rect, (IRECT{100, 100, 200, 200}));  // the frame's area
  EXPECT_EQ(clips[1].rect, panel->GetRECT());
  EXPECT_EQ(clips[2].rect, a->GetRECT());
  // The previous frame cleared the dirty state, so this one has nothing to repaint.
  EXPECT_FALSE(g.OnFrame(3.0, nullptr));
}

TEST_F(Fixture, FramesComeAtMostAtTheFrameRate) {
  ProbeControl* a = Probe({0, 0, 10, 10}, "a");
  int frames = 0;
  // A timer ticking every 5 ms for one second, with a change every tick.
  for (int i = 0; i < 200; ++i) {
    a->SetDirty(false);
    // 200 ticks of 5 ms span one second. The frame limit lets through about 60 of them, with slack
    // for where the ticks fall.
    if (g.OnFrame(100.0 + i * 0.005, nullptr)) ++frames;
  }
  EXPECT_LE(frames, 61);
  EXPECT_GE(frames, 55);
}

TEST_F(Fixture, DeviceRectangleCoversTheDirtyAreaAtTheTotalScale) {
  ProbeControl* a = Probe({100.2f, 100, 200, 200}, "a");
  // The total scale is screen 2 × draw 0.65 = 1.3, so the canvas becomes 1400 × 1.3 = 1820 wide.
  g.SetScreenScale(2.f);
  g.Resize(1400, 700, 0.65f, false);
  g.DrawAll();
  a->SetDirty(false);
  IRECT device;
  ASSERT_TRUE(g.OnFrame(5.0, &device));
  // a's left edge, 100.2 × 1.3 = 130.26, is rounded outward to 130; the other edges scale exactly
  // to 130 and 260.
  EXPECT_EQ(device, (IRECT{130, 130, 260, 260}));
  EXPECT_FLOAT_EQ(canvas->scale, 1.3f);
  EXPECT_EQ(canvas->width, 1820);
}

}  // namespace
}  // namespace tovik::gui::testing

namespace tovik::gui::testing {
namespace {

TEST_F(Fixture, MissingResourcesGiveAnInvalidImageAndTheEditorStillDraws) {
  // A missing image yields an invalid bitmap that still carries the requested name.
  const IBitmap missing = g.LoadBitmap("no-such-image.png");
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(missing.name, "no-such-image.png");
  // A font that fails to load never reaches the canvas, so only the successful registration
  // appears in its font list.
  EXPECT_FALSE(g.LoadFont("TovikFont", "no-such-font.ttf"));
  EXPECT_TRUE(g.LoadFont("TovikFont", "Roboto-Regular.ttf"));
  EXPECT_EQ(canvas->fonts, (std::vector<std::string>{"TovikFont"}));
  const IBitmap face = g.LoadBitmap("knob-face-relic-v1.png");
  EXPECT_TRUE(face.IsValid());
  EXPECT_EQ(face.w, 1254);
}

TEST_F(Fixture, FontsRegisteredBeforeTheCanvasReachIt) {
  FakeDelegate d;
  IGraphics early(d, 1400, 700, 60, 1.f);
  // A font loaded before any canvas exists is kept, and SetCanvas hands it to the new canvas.
  EXPECT_TRUE(early.LoadFont("TovikFont", "Roboto-Regular.ttf"));
  auto c = std::make_unique<RecordingCanvas>();
  RecordingCanvas* rc = c.get();
  early.SetCanvas(std::move(c));
  EXPECT_EQ(rc->fonts, (std::vector<std::string>{"TovikFont"}));
}

}  // namespace
}  // namespace tovik::gui::testing
