// The editor's knobs and switches under the X server's own pointer and keyboard, with the host
// reading what the plug-in reports: parameter values and the gestures it sends while playing.
#include <cmath>

#include "e2e_fixture.h"

namespace tovik::e2e {
namespace {

// gtest owns the registered environment and runs its set-up before the tests; the pointer is kept
// only so the call runs at static initialisation.
const auto* const kXServer = ::testing::AddGlobalTestEnvironment(new test::PrivateXServerEnvironment);

// DRIVE: full style, centre (700, 405), radius 91; its value readout spans (589, 546)-(811, 580).
constexpr double kDriveX = 700, kDriveY = 470;
// DRIVE is grabbed inside the knob, 65 units below its centre, and the value point lies inside the
// readout span.
constexpr double kDriveValueX = 700, kDriveValueY = 560;
// Two presses within this time at one place are a double-click (a knob's reset).
constexpr double kPastDoubleClick = 0.45;

using E2eControls = E2eTest;

TEST_F(E2eControls, DraggingDriveUpBy364UnitsGivesTwelveDecibels) {
  Session& s = open();
  // 364 units up move DRIVE from 0 to 0.5, so the full range is 728 units, and 0.5 reads 12.00 dB
  // on a 0 to 24 dB scale.
  s.drag(kDriveX, kDriveY, 0, -364);
  ASSERT_TRUE(s.waitFor([&] { return gestureEnded(s.audio().events(), kDrive); }));
  EXPECT_EQ(s.param(kDrive), 0.5);
  EXPECT_EQ(s.text(kDrive), "12.00 dB");
  EXPECT_EQ(checkGestures(s.audio().events(), kDrive, 0.5), "");
  EXPECT_TRUE(eventsOf(s.audio().events(), kMix).empty()) << "only DRIVE moved";

  // Past the top and back: the clamped drag value turns down at once.
  s.run(kPastDoubleClick);
  s.audio().clearEvents();
  s.moveTo(kDriveX, 590);  // below the value readout
  s.press();
  s.moveTo(kDriveX, 0);    // the top after 364 units, then 226 beyond
  s.moveTo(kDriveX, 182);  // 182 units down: a quarter of the range
  s.release();
  ASSERT_TRUE(s.waitFor([&] { return gestureEnded(s.audio().events(), kDrive); }));
  // From 0.5 the climb reaches 1.0 after 364 units and clamps there; the 182 units back down are
  // 182/728 = 0.25 of the range, giving 0.75.
  EXPECT_EQ(s.param(kDrive), 0.75);
  EXPECT_EQ(s.text(kDrive), "18.00 dB");
  EXPECT_EQ(checkGestures(s.audio().events(), kDrive, 0.75), "");
}

TEST_F(E2eControls, ShiftMakesADragTenTimesFiner) {
  Session& s = open();
  s.window().key("Shift_L", true);
  s.drag(kDriveX, kDriveY, 0, -364);
  s.window().key("Shift_L", false);
  ASSERT_TRUE(s.waitFor([&] { return gestureEnded(s.audio().events(), kDrive); }));
  // With Shift the same 364 units give a tenth of the move, 0.05, which reads 1.20 dB.
  EXPECT_NEAR(s.param(kDrive), 0.05, 1e-9);
  EXPECT_EQ(s.text(kDrive), "1.20 dB");
  EXPECT_EQ(checkGestures(s.audio().events(), kDrive, s.param(kDrive)), "");
}

TEST_F(E2eControls, WheelNotchesStepByOnePercentOrAThousandthWithShift) {
  Session& s = open();
  s.moveTo(kDriveX, kDriveY);
  struct Step {
    int notches;
    bool shift;
    double expected;
  };
  // The steps run 0 + 0.03 = 0.03, down one notch to 0.02, up 2 × 0.001 to 0.022, then 5 notches
  // down clamp at 0.0 instead of -0.03.
  for (const Step& step : {Step{3, false, 0.03}, Step{-1, false, 0.02}, Step{2, true, 0.022},
                           Step{-5, false, 0.0}}) {
    if (step.shift) s.window().key("Shift_L", true);
    s.window().wheel(step.notches);
    if (step.shift) s.window().key("Shift_L", false);
    EXPECT_TRUE(s.waitFor([&] { return std::abs(s.param(kDrive) - step.expected) < 1e-9; }))
        << step.notches << " notches: " << s.param(kDrive) << ", not " << step.expected;
  }
  ASSERT_TRUE(s.waitFor([&] {
    return lastSent(s.audio().events(), kDrive) == 0.0 && gestureEnded(s.audio().events(), kDrive);
  }));
  EXPECT_EQ(checkGestures(s.audio().events(), kDrive, 0.0), "");
}

TEST_F(E2eControls, TypingAValueSetsItAndEscapeCancels) {
  Session& s = open();
  const auto typeInto = [&](std::initializer_list<const char*> keys) {
    s.click(kDriveValueX, kDriveValueY);
    ASSERT_TRUE(s.waitFor([&] { return s.window().inputFocus() == s.window().editorChild(); }))
        << "the entry field takes the keyboard";
    for (const char* k : keys) s.window().pressKey(k);
  };
  // 6 dB is a quarter of the 24 dB range, so the host receives 0.25.
  typeInto({"6", "Return"});
  ASSERT_TRUE(s.waitFor([&] { return gestureEnded(s.audio().events(), kDrive); }));
  EXPECT_EQ(s.text(kDrive), "6.00 dB");
  EXPECT_EQ(checkGestures(s.audio().events(), kDrive, 0.25), "");
  EXPECT_NE(s.window().inputFocus(), s.window().editorChild()) << "the keyboard goes back";

  s.run(kPastDoubleClick);
  s.audio().clearEvents();
  typeInto({"2", "0", "Escape"});
  s.run(0.2);
  EXPECT_EQ(s.text(kDrive), "6.00 dB");
  EXPECT_TRUE(eventsOf(s.audio().events(), kDrive).empty());

  // Above the range: the parameter clamps.
  s.run(kPastDoubleClick);
  // 30 dB is above the top of the range, so the value clamps to 24 dB; KP_Enter confirms like
  // Return.
  typeInto({"3", "0", "KP_Enter"});
  ASSERT_TRUE(s.waitFor([&] { return gestureEnded(s.audio().events(), kDrive); }));
  EXPECT_EQ(s.text(kDrive), "24.00 dB");
}

TEST_F(E2eControls, SwitchesToggleByLeftClicksAndIgnoreRightClicks) {
  Session& s = open();
  struct Switch {
    const char* name;
    double x, y;
    clap_id id;
    double before, after;
  };
  // before and after are normalised values; ACTIVE starts on, so its first left click turns it
  // off.
  for (const Switch& sw : {Switch{"AUTO", 1300, 485, kAuto, 0, 1}, Switch{"ACTIVE", 150, 657, kActive, 1, 0},
                           Switch{"QUALITY", 1236, 654, kQuality, 0, 1}}) {
    SCOPED_TRACE(sw.name);
    s.audio().clearEvents();
    // Button 3 is a right-click: the switch must keep its value and send no events at all.
    s.click(sw.x, sw.y, 3);
    s.run(0.15);
    EXPECT_EQ(s.param(sw.id), sw.before);
    EXPECT_TRUE(s.audio().events().empty()) << s.audio().events().size() << " events";

    s.click(sw.x, sw.y);
    ASSERT_TRUE(s.waitFor([&] { return gestureEnded(s.audio().events(), sw.id); }));
    EXPECT_EQ(s.param(sw.id), sw.after);
    EXPECT_EQ(checkGestures(s.audio().events(), sw.id, sw.after), "");

    s.run(kPastDoubleClick);
    s.audio().clearEvents();
    s.click(sw.x, sw.y);
    ASSERT_TRUE(s.waitFor([&] { return gestureEnded(s.audio().events(), sw.id); }));
    EXPECT_EQ(s.param(sw.id), sw.before) << "back again";
    EXPECT_EQ(checkGestures(s.audio().events(), sw.id, sw.before), "");
  }
}

TEST_F(E2eControls, DoubleClickResetsAKnob) {
  Session& s = open();
  // The host sets MIX to 0.4 first, so the reset to the default 1.0 (100.0 %) shows as a change.
  s.audio().setParam(kMix, 0.4);
  ASSERT_TRUE(s.waitFor([&] { return s.param(kMix) == 0.4; }));
  s.click(174, 465);  // MIX
  // The second click comes at once, within the double-click time.
  s.click(174, 465);
  ASSERT_TRUE(s.waitFor([&] { return s.param(kMix) == 1.0; }));
  EXPECT_EQ(s.text(kMix), "100.0 %");
  ASSERT_TRUE(s.waitFor([&] { return gestureEnded(s.audio().events(), kMix); }));
  EXPECT_EQ(checkGestures(s.audio().events(), kMix, 1.0), "");
}

}  // namespace
}  // namespace tovik::e2e
