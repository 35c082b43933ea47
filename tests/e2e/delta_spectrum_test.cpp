// What a listener hears and sees: DELTA held with the real pointer while audio plays, and the
// spectrum view's switches and curves, read back through the diagnostics extension and the
// window's pixels.
#include <algorithm>

#include "e2e_fixture.h"
#include "host/lib/main_loop.h"
#include "window_compare.h"
#include "x_probe.h"

namespace tovik::e2e {
namespace {

const auto* const kXServer = ::testing::AddGlobalTestEnvironment(new test::PrivateXServerEnvironment);

constexpr double kDeltaX = 700, kDeltaY = 645;
// The spectrum view's two plates.
constexpr double kDifferenceX = 118, kDifferenceY = 189;
constexpr double kOnOffX = 118, kOnOffY = 237;
constexpr double kPastDoubleClick = 0.45;

// A 0.5 sine gives 0.35 RMS; the aligned difference of an unchanged signal is far below this.
constexpr double kPlaying = 0.3;
constexpr double kSilent = 1e-4;

class E2eDelta : public E2eTest {
 protected:
  // Mix at 0 %: the output is the aligned input, so DELTA leaves (near) nothing.
  Session& playingNeutral() {
    Session& s = open();
    s.audio().setParam(kMix, 0.0);
    s.audio().setSine(0.5);
    EXPECT_TRUE(s.waitFor([&] { return s.audio().outputRms() > kPlaying; })) << s.audio().outputRms();
    return s;
  }
  static bool silent(Session& s) { return s.audio().outputRms(4) < kSilent; }
  static bool playing(Session& s) { return s.audio().outputRms(4) > kPlaying; }
};

TEST_F(E2eDelta, HoldingSilencesTheNeutralOutputUntilReleased) {
  Session& s = playingNeutral();
  s.moveTo(kDeltaX, kDeltaY);
  s.press();
  ASSERT_TRUE(s.waitFor([&] { return silent(s); }, 2.0)) << s.audio().outputRms(4);
  // Still held over many idle ticks: the release check keeps a hold that is ours.
  EXPECT_FALSE(s.waitFor([&] { return !silent(s); }, 0.3)) << s.audio().outputRms(4);
  s.release();
  EXPECT_TRUE(s.waitFor([&] { return playing(s); }, 2.0)) << s.audio().outputRms(4);
}

TEST_F(E2eDelta, ReleasedOutsideTheWindowTheOutputReturns) {
  Session& s = playingNeutral();
  s.moveTo(kDeltaX, kDeltaY);
  s.press();
  ASSERT_TRUE(s.waitFor([&] { return silent(s); }, 2.0));
  s.window().movePointerAway();
  s.run(0.05);
  EXPECT_TRUE(silent(s)) << "dragged out, still held";
  s.release();
  EXPECT_TRUE(s.waitFor([&] { return playing(s); }, 2.0)) << s.audio().outputRms(4);
}

TEST_F(E2eDelta, FocusTakenByAnotherApplicationEndsTheHold) {
  Session& s = playingNeutral();
  s.moveTo(kDeltaX, kDeltaY);
  s.press();
  ASSERT_TRUE(s.waitFor([&] { return silent(s); }, 2.0));
  test::XProbe other;
  other.focusAnotherWindow();
  EXPECT_TRUE(s.waitFor([&] { return playing(s); }, 2.0)) << "button still down: " << s.audio().outputRms(4);
  s.release();
}

using E2eSpectrum = E2eTest;

TEST_F(E2eSpectrum, SwitchesReadBackThroughTheDiagnosticsExtension) {
  Session& s = open();
  s.audio().setSine(0.5);
  ASSERT_TRUE(s.waitFor([&] { return s.diagnostics().spectraComputed > 0; }));
  EXPECT_EQ(s.diagnostics().spectrumEnabled, 1u);
  EXPECT_EQ(s.diagnostics().differenceView, 0u);

  s.click(kOnOffX, kOnOffY);
  ASSERT_TRUE(s.waitFor([&] { return s.diagnostics().spectrumEnabled == 0; }));
  const std::uint64_t computed = s.diagnostics().spectraComputed;
  s.run(0.2);
  EXPECT_EQ(s.diagnostics().spectraComputed, computed) << "no analysis while off";

  s.run(kPastDoubleClick);
  s.click(kOnOffX, kOnOffY);
  ASSERT_TRUE(s.waitFor([&] { return s.diagnostics().spectrumEnabled == 1; }));
  EXPECT_TRUE(s.waitFor([&] { return s.diagnostics().spectraComputed > computed; }));

  s.click(kDifferenceX, kDifferenceY);
  ASSERT_TRUE(s.waitFor([&] { return s.diagnostics().differenceView == 1; }));
  EXPECT_EQ(s.diagnostics().spectrumEnabled, 1u);
  s.click(kOnOffX, kOnOffY);
  ASSERT_TRUE(s.waitFor([&] { return s.diagnostics().spectrumEnabled == 0; }));
  EXPECT_EQ(s.diagnostics().differenceView, 1u);

  // Every opening starts with the display on and the difference view off.
  s.closeEditor();
  EXPECT_EQ(s.diagnostics().backgroundLayerCached, 0u);
  s.openEditor();
  s.run(0.1);
  EXPECT_EQ(s.diagnostics().spectrumEnabled, 1u);
  EXPECT_EQ(s.diagnostics().differenceView, 0u);
  EXPECT_EQ(s.diagnostics().backgroundLayerCached, 1u);
}

// Amber pixels (the output curve's colour) in the plot, below the legend and above the floor.
long curvePixels(const host::WindowImage& image) {
  long n = 0;
  for (int y = 160; y < 246; ++y)
    for (int x = 250; x < 1330; ++x) {
      const std::uint32_t p = image.argb[std::size_t(y) * image.width + x];
      const int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), b = int(p & 0xff);
      if (r > 200 && g > 130 && g < 230 && b < 100) ++n;
    }
  return n;
}

// The pipeline is timed through the diagnostics (a capture of the window is too slow to poll
// in a sanitizer build); the window's pixels then show what the view drew.
TEST_F(E2eSpectrum, CurvesAppearWithinASecondOfASine) {
  Session& s = open();
  s.audio().pause(true);
  s.run(0.3);
  EXPECT_EQ(curvePixels(s.window().capture()), 0) << "WAITING FOR AUDIO";

  s.audio().pause(false);
  s.audio().setSine(0.5);
  const double deadline = host::MainLoop::now() + 1.0;
  const auto left = [&] { return std::max(0.0, deadline - host::MainLoop::now()); };
  ASSERT_TRUE(s.waitFor([&] { return s.diagnostics().spectraComputed > 0; }, left())) << "no spectrum";
  const std::uint64_t draws = s.diagnostics().viewDrawCount;
  ASSERT_TRUE(s.waitFor([&] { return s.diagnostics().viewDrawCount > draws; }, left())) << "not drawn";
  s.audio().pause(true);  // the last frame stays
  s.run(0.1);
  const host::WindowImage image = s.window().capture();
  EXPECT_GT(curvePixels(image), 100);
  EXPECT_TRUE(savePng(image, std::string(TOVIK_SCREENSHOT_DIR) + "/sine-playing.png"));
}

}  // namespace
}  // namespace tovik::e2e
