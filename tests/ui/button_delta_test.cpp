/*
 * Drives the editor fixture with simulated presses, releases, hovers and renders to check the
 * AUTO, ACTIVE, QUALITY and DELTA buttons. A left press must toggle a switch's parameter in one
 * begin, value, end gesture, and the other button must do nothing. DELTA instead holds an audition
 * through the instance's hold calls while the left button is down, and sends nothing to the host.
 * The rendering tests read the recorded canvas calls (plate source frames, caption texts by
 * colour, circles and triangles) and one pixel of the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editor_fixture.h"
#include "ui/style.h"

namespace tovik_ui::test {
namespace {

// Positions of the controls as passed to Editor::Control.
constexpr int kAutoIndex = 10;
constexpr int kActiveIndex = 11;
constexpr int kDeltaIndex = 12;
constexpr int kQualityIndex = 13;

struct SwitchCase {
  const char* name;
  int index;
  int param;
  float x, y;
};
// A press point inside each switch, in editor coordinates, with the parameter its control drives.
const SwitchCase kSwitches[] = {
    {"AUTO", kAutoIndex, tovik::kAuto, 1300, 485},
    {"ACTIVE", kActiveIndex, tovik::kActive, 150, 657},
    {"QUALITY", kQualityIndex, tovik::kQuality, 1236, 654},
};

TEST(Button, RightPressChangesNothing) {
  for (const SwitchCase& s : kSwitches) {
    SCOPED_TRACE(s.name);
    Editor editor;
    const double before = editor.Control(s.index)->GetValue();
    // The second flag is set, as for the right button in the Delta test: a press that must change
    // no value and report nothing to the delegate.
    editor.Press(s.x, s.y, IMouseMod(false, true));
    editor.Release(s.x, s.y, IMouseMod(false, true));
    EXPECT_EQ(editor.Control(s.index)->GetValue(), before);
    EXPECT_TRUE(editor.delegate.calls.empty());
  }
}

// Each left press toggles the parameter as one gesture that closes at the release.
TEST(Button, LeftPressTogglesWithOneGesture) {
  for (const SwitchCase& s : kSwitches) {
    SCOPED_TRACE(s.name);
    Editor editor;
    const double start = editor.Control(s.index)->GetValue();
    for (int press = 1; press <= 2; ++press) {
      // Cleared every round so that Gestures() sees only the calls from this press.
      editor.delegate.calls.clear();
      editor.Press(s.x, s.y);
      // The first press flips the value (0 becomes 1, 1 becomes 0) and the second returns it to
      // the start.
      const double expected = press == 1 ? 1.0 - start : start;
      // The value has already changed at the press, before the release.
      EXPECT_EQ(editor.Control(s.index)->GetValue(), expected);
      editor.Release(s.x, s.y);
      const std::vector<DelegateCall> ev = editor.delegate.Gestures();
      // Exactly begin, one value, end; the value matches the new state and all three calls name
      // the switch's parameter.
      ASSERT_EQ(ev.size(), 3u);
      EXPECT_EQ(ev[0].kind, DelegateCall::Begin);
      EXPECT_EQ(ev[1].kind, DelegateCall::Value);
      EXPECT_EQ(ev[1].value, expected);
      EXPECT_EQ(ev[2].kind, DelegateCall::End);
      for (const DelegateCall& e : ev) EXPECT_EQ(e.param, s.param);
    }
  }
}

// The plate frames a button shows, by its value and the pointer.
TEST(Button, PlateFramesByStateAndHover) {
  struct Case {
    int index;
    double value;
    bool hover;
    int srcX, srcY;
  };
  // Source corners in the plate sheet: (15, 188) rest, (902, 188) hover, (15, 478) lit, matching
  // the sheet's frame layout.
  const Case cases[] = {
      {kAutoIndex, 0.0, false, 15, 188},
      {kAutoIndex, 0.0, true, 902, 188},
      {kAutoIndex, 1.0, false, 15, 478},
      {kAutoIndex, 1.0, true, 15, 478},  // lit ignores hover
      {kQualityIndex, 0.0, false, 15, 188},
      {kQualityIndex, 1.0, false, 15, 188},  // never lit: the caption tells the state
      {kQualityIndex, 1.0, true, 902, 188},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.index << " value " << c.value
                                    << " hover " << c.hover);
    Editor editor(1.f, 1.f, true);
    IControl* button = editor.Control(c.index);
    button->SetValueFromDelegate(c.value);
    // Hovering at the control's centre puts the pointer over it.
    if (c.hover) editor.Hover(button->GetRECT().MW(), button->GetRECT().MH(), 1.0);
    editor.Render();
    // Plates in drawing order: the spectrum's two, AUTO, DELTA, QUALITY.
    const auto plates = editor.recorder->PlateFrames();
    ASSERT_EQ(plates.size(), 5u);
    // AUTO's plate is the third drawn and QUALITY's the fifth.
    const CanvasCall& mine = c.index == kAutoIndex ? plates[2] : plates[4];
    EXPECT_EQ(mine.srcX, c.srcX);
    EXPECT_EQ(mine.srcY, c.srcY);
  }
}

TEST(Button, CaptionsAndLampByValue) {
  struct Case {
    int index;
    double value;
    const char* caption;
  };
  const Case cases[] = {
      {kActiveIndex, 1.0, "ACTIVE"}, {kActiveIndex, 0.0, "BYPASS"},
      {kQualityIndex, 0.0, "HQ  STD"}, {kQualityIndex, 1.0, "HQ  HIGH"},
      {kAutoIndex, 1.0, "AUTO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    Editor editor(1.f, 1.f, true);
    editor.Control(c.index)->SetValueFromDelegate(c.value);
    editor.Render();
    // Captions are drawn in the text colour; the two spaces in QUALITY's expected string are part
    // of the match.
    const auto texts = editor.recorder->TextsIn(kColText);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.caption), texts.end());
  }
}

TEST(Button, ActiveLampAndGlow) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    Editor editor(1.f, 1.f, true);
    editor.SetParam(tovik::kActive, on ? 1.0 : 0.0);
    editor.Render();
    std::vector<CanvasCall> circles;  // args: centre x, centre y, radius
    // Only circles centred at (84, 657), the ACTIVE lamp, are kept.
    for (const CanvasCall& c : editor.recorder->record.Find("FillCircle"))
      if (c.args[0] == 84.f && c.args[1] == 657.f) circles.push_back(c);
    // On: a glow of radius 13 drawn first, then the lamp of radius 6. Off: the lamp alone.
    ASSERT_EQ(circles.size(), on ? 2u : 1u);
    if (on) {
      EXPECT_EQ(circles[0].colour, kColActiveGlow);
      EXPECT_EQ(circles[0].args[2], 13.f);
    }
    EXPECT_EQ(circles.back().colour, on ? kColAmber : kColMuted);
    EXPECT_EQ(circles.back().args[2], 6.f);
    // The lamp's centre pixel is its colour.
    const IColor lamp = editor.PixelAt(84.5f, 657.5f);
    EXPECT_EQ(lamp, on ? kColAmber : kColMuted);
  }
}

TEST(Button, QualityCaret) {
  Editor editor(1.f, 1.f, true);
  editor.Render();
  int carets = 0;
  for (const CanvasCall& c : editor.recorder->record.Find("FillTriangle"))
    if (c.colour == kColMuted && c.args == std::vector<float>{1305, 652, 1313, 652, 1309, 657})
      ++carets;
  EXPECT_EQ(carets, 1);
}

// DELTA: the left button holds the audition; any release ends it.
TEST(Delta, PressReleaseAndDoubleClick) {
  struct Step {
    // One mouse event, and whether DELTA must be held right after it.
    enum { Press, DblClick, Release } what;
    IMouseMod mod;
    bool held;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // The hold calls the instance must record in order: true starts a hold, false ends it.
    std::vector<bool> calls;
  };
  const IMouseMod left(true), right(false, true);
  const Case cases[] = {
      {"left press, left release", {{Step::Press, left, true}, {Step::Release, left, false}},
       {true, false}},
      {"right press is ignored", {{Step::Press, right, false}, {Step::Release, right, false}},
       {false}},
      {"release with another button", {{Step::Press, left, true}, {Step::Release, right, false}},
       {true, false}},
      {"double-click holds like a press",
       {{Step::Press, left, true}, {Step::Release, left, false}, {Step::DblClick, left, true},
        {Step::Release, left, false}},
       {true, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor;
    IControl* delta = editor.Control(kDeltaIndex);
    for (const Step& s : c.steps) {
      // Every event goes to (700, 645), inside the DELTA button.
      if (s.what == Step::Press) editor.Press(700, 645, s.mod);
      if (s.what == Step::DblClick) editor.g().OnMouseDblClick(700, 645, s.mod);
      if (s.what == Step::Release) editor.Release(700, 645, s.mod);
      // After each step the hold flag and the control value must agree: 1.0 while held, 0.0
      // otherwise.
      EXPECT_EQ(editor.instance.deltaHeld, s.held);
      EXPECT_EQ(delta->GetValue(), s.held ? 1.0 : 0.0);
    }
    // Each release sends false, even after an ignored right press, which is why that case expects
    // a single false call.
    EXPECT_EQ(editor.instance.holdCalls, c.calls);
    EXPECT_TRUE(editor.delegate.calls.empty());  // no parameter, nothing to the host
  }
}

TEST(Delta, ReleaseOutsideTheControlEndsTheHold) {
  Editor editor;
  editor.Press(700, 645);
  // The release lands at negative coordinates, off the control, and must still end the hold.
  editor.Drag(200, 100, -500, -545);
  editor.Release(-50, -50);
  EXPECT_FALSE(editor.instance.deltaHeld);
  EXPECT_EQ(editor.Control(kDeltaIndex)->GetValue(), 0.0);
}

TEST(Delta, HeldLooksLitWithAmberCaption) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held);
    Editor editor(1.f, 1.f, true);
    if (held) editor.Press(700, 645);
    editor.Render();
    const auto plates = editor.recorder->PlateFrames();
    ASSERT_EQ(plates.size(), 5u);
    // The fourth plate is DELTA's; a hold shows the lit-pressed frame (902, 478), and otherwise
    // the rest frame shows.
    EXPECT_EQ(plates[3].srcX, held ? 902 : 15);
    EXPECT_EQ(plates[3].srcY, held ? 478 : 188);
    const auto amber = editor.recorder->TextsIn(kColAmber);
    const bool amberCaption = std::find(amber.begin(), amber.end(), "DELTA") != amber.end();
    // The spectrum's DELTA plate is unlit at first, so an amber "DELTA" is the control's.
    EXPECT_EQ(amberCaption, held);
  }
}

}  // namespace
}  // namespace tovik_ui::test
