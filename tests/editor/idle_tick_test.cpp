// The idle tick with the editor open: the 30 Hz analysis gate, the meter's fall, the DELTA
// release check against a real pointer on a private X server, and an idle editor that repaints
// nothing.
#include "editor_fixture.h"
#include "ui/style.h"
#include "x_probe.h"
#include "x_server_env.h"

namespace tovik::test {
namespace {

const auto* const kXServer = ::testing::AddGlobalTestEnvironment(new PrivateXServerEnvironment);

using IdleTick = EditorTest;

gui::IControl& control(Tovik& t, int tag) {
  gui::IControl* c = t.graphics()->GetControlWithTag(tag);
  EXPECT_NE(c, nullptr) << tag;
  return *c;
}

TEST_F(IdleTick, NothingRunsWhileTheEditorIsClosed) {
  make();
  tovik().frame().deltaHeld.store(true);
  idleTick();
  EXPECT_EQ(tovik().analysis().activity.lastAnalysisTick, -1.0);
  EXPECT_TRUE(tovik().frame().deltaHeld.load()) << "no release check without an editor";
}

TEST_F(IdleTick, FirstTickAfterOpeningAnalysesThenAtMostThirtyTimesASecond) {
  make();
  open();
  EXPECT_EQ(tovik().analysis().activity.lastAnalysisTick, -1.0);
  idleTick();
  const double first = tovik().analysis().activity.lastAnalysisTick;
  EXPECT_GT(first, 0.0);
  idleTick();
  EXPECT_EQ(tovik().analysis().activity.lastAnalysisTick, first) << "within 1/30 s";
}

TEST_F(IdleTick, MeterFollowsThePeakAndFallsTenPercentPerTick) {
  make();
  open();
  auto& peak = tovik().frame().inputPeak;
  gui::IControl& meter = control(tovik(), tovik_ui::kMeterTag);
  struct Step {
    double peak;
    double shown;
  };
  for (const Step& s : {Step{1.0, 1.0}, Step{0.0, 0.9}, Step{0.0, 0.81}, Step{0.5, 0.729},
                        Step{0.7, 0.7}, Step{1.5, 1.0}, Step{0.95, 0.95}}) {
    peak.store(s.peak);
    idleTick();
    EXPECT_NEAR(meter.GetValue(), s.shown, 1e-12) << "peak " << s.peak;
  }
}

TEST_F(IdleTick, AHoldWithoutAPressIsReleasedAndTheControlFollows) {
  make();
  open();
  gui::IControl& delta = control(tovik(), tovik_ui::kDeltaTag);
  tovik().frame().deltaHeld.store(true);
  idleTick();
  EXPECT_FALSE(tovik().frame().deltaHeld.load());
  EXPECT_EQ(delta.GetValue(), 0.0);
}

// DELTA (600..800 x 630..660 in editor units) held with the real pointer stays held; the
// release outside the window, which only our grab delivers, ends it.
TEST_F(IdleTick, DeltaHeldByTheRealPointerUntilReleasedOutside) {
  make();
  open();
  window->run(0.2);
  auto& held = tovik().frame().deltaHeld;
  window->movePointer(700, 645);
  window->pointerButton(1, true);
  ASSERT_TRUE(waitFor([&] { return held.load(); }));
  for (int i = 0; i < 5; ++i) {
    window->run(0.03);
    idleTick();
  }
  EXPECT_TRUE(held.load()) << "button down, grab ours, focus in our top-level";
  EXPECT_EQ(control(tovik(), tovik_ui::kDeltaTag).GetValue(), 1.0);

  window->movePointerAway();
  window->pointerButton(1, false);
  ASSERT_TRUE(waitFor([&] { return !held.load(); }));
  idleTick();
  EXPECT_EQ(control(tovik(), tovik_ui::kDeltaTag).GetValue(), 0.0);
}

TEST_F(IdleTick, FocusGoneElsewhereEndsAHold) {
  make();
  open();
  window->run(0.2);
  auto& held = tovik().frame().deltaHeld;
  window->movePointer(700, 645);
  window->pointerButton(1, true);
  ASSERT_TRUE(waitFor([&] { return held.load(); }));
  // Another application's window takes the keyboard focus.
  XProbe other;
  other.focusAnotherWindow();
  idleTick();
  EXPECT_FALSE(held.load());
  window->pointerButton(1, false);
}

TEST_F(IdleTick, AnIdleEditorRepaintsNothing) {
  make();
  open();
  window->movePointerAway();
  gui::IGraphics& g = *tovik().graphics();
  ASSERT_TRUE(waitFor([&] { return g.DirtyArea().Empty(); }));
  for (int i = 0; i < 10; ++i) {
    window->run(0.04);  // past the analysis period
    idleTick();
    EXPECT_TRUE(g.DirtyArea().Empty()) << "tick " << i;
  }
}

// Half a second without input and the editor lets the host's frame timer go (the idle tick
// alone wakes the host); the pointer's events bring it back, and new audio levels are drawn
// from the idle tick without it.
TEST_F(IdleTick, ARestingEditorLetsItsFrameTimerGoUntilInput) {
  make();
  open();
  const auto framesAsked = [&] {
    for (const auto& t : plugin->host().timers())
      if (t.periodMs == EditorBinding::kFramePeriodMs) return true;
    return false;
  };
  const auto rests = [&] {
    ASSERT_TRUE(waitFor([&] { return !framesAsked(); }, 3.0)) << "the frame timer never rested";
    window->run(0.1);  // idle ticks, no event: it stays at rest
    EXPECT_FALSE(framesAsked());
  };
  window->movePointerAway();
  rests();

  // The pointer over the Drive knob: the hover is drawn, from frames asked for again.
  window->movePointer(700, 405);
  EXPECT_TRUE(waitFor(framesAsked, 2.0)) << "input did not wake the frames";
  window->movePointerAway();
  rests();

  // Audio arrives: the meter lights on the next idle tick, which draws it.
  gui::IGraphics& g = *tovik().graphics();
  gui::IControl& meter = control(tovik(), tovik_ui::kMeterTag);
  const auto meterShown = [&] {
    const host::WindowImage shot = window->capture();
    const gui::IRECT r = meter.GetRECT();
    const std::size_t i = std::size_t(r.MH()) * std::size_t(shot.width) + std::size_t(r.L + 0.8f * r.W());
    return shot.argb[i];
  };
  const std::uint32_t dark = meterShown();
  tovik().frame().inputPeak.store(1.0);
  ASSERT_TRUE(waitFor([&] { return meter.GetValue() == 1.0 && g.DirtyArea().Empty(); }, 2.0))
      << "audio was not drawn";
  EXPECT_NE(meterShown(), dark);
  EXPECT_FALSE(framesAsked());
  tovik().frame().inputPeak.store(0.0);
}

// No audio (the instance is not activated) and a resting editor: the idle tick itself slows
// down. Input and a host value bring it back to full pace, and the value is shown.
TEST_F(IdleTick, WithoutAudioARestingEditorSlowsTheIdleTick) {
  make();
  open();
  const auto idlePeriod = [&] {
    for (const auto& t : plugin->host().timers())
      if (t.periodMs == IdleTimer::kPeriodMs || t.periodMs == IdleTimer::kRestPeriodMs)
        return t.periodMs;
    return 0u;
  };
  const auto resting = [&] { return idlePeriod() == IdleTimer::kRestPeriodMs; };
  window->movePointerAway();
  ASSERT_TRUE(waitFor(resting, 3.0)) << "the idle tick never rested";

  window->movePointer(700, 405);  // over the Drive knob
  EXPECT_TRUE(waitFor([&] { return idlePeriod() == IdleTimer::kPeriodMs; }, 2.0))
      << "input did not wake the idle tick";
  window->movePointerAway();
  ASSERT_TRUE(waitFor(resting, 3.0));

  gui::IGraphics& g = *tovik().graphics();
  gui::IControl* knob = nullptr;
  for (int i = 0; i < g.NControls(); ++i)
    if (g.GetControl(i)->GetParamIdx() == 0) knob = g.GetControl(i);
  ASSERT_NE(knob, nullptr);
  const double before = knob->GetValue();
  InputEvents events;
  events.addParamValue(0, tovik().param(0).toHost(tovik().param(0).maxValue()));
  OutputEvents out;
  const auto* params = plugin->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
  params->flush(plugin->clap(), events.list(), out.list());
  EXPECT_EQ(idlePeriod(), IdleTimer::kPeriodMs) << "a host value waits for no slow tick";
  EXPECT_TRUE(waitFor([&] { return knob->GetValue() != before; }, 2.0));
}

}  // namespace
}  // namespace tovik::test
