// Screenshots of the real window (the plug-in's frames as the X server shows them) against the
// off-screen renders of the same state, within the golden gallery's tolerance. No audio runs:
// the spectrum waits for it, so every scene is deterministic. The screenshots are kept in the
// build tree (tests/e2e/screenshots) for a look by eye.
#include <functional>

#include "e2e_fixture.h"
#include "gallery.h"
#include "host/lib/main_loop.h"
#include "window_compare.h"

namespace tovik::e2e {
namespace {

const auto* const kXServer = ::testing::AddGlobalTestEnvironment(new test::PrivateXServerEnvironment);

using tovik_ui::test::kGalleryChannelTolerance;
using tovik_ui::test::kGalleryPixelFraction;

constexpr double kPastDoubleClick = 0.45;

using Compare = std::function<ImageDifference(const host::WindowImage&)>;

bool matches(const ImageDifference& d) {
  return d.sameSize && d.differingPixels <= long(kGalleryPixelFraction * double(d.totalPixels));
}

class E2eScreenshot : public E2eTest {
 protected:
  // Opens the editor without audio, lets `act` drive it and moves the pointer off it; then
  // looks at the window until its pixels match (frames come at their own pace on a busy
  // machine), bounded. The last look is saved as <name>.png and judged.
  void expectWindowMatches(const char* name, host::EditorWindowOptions options,
                           const std::function<void(Session&)>& act, const Compare& compare) {
    Session& s = open(options);
    s.audio().pause(true);
    s.window().movePointerAway();
    s.run(0.1);
    if (act) act(s);
    s.window().movePointerAway();
    host::WindowImage image;
    ImageDifference d;
    double nextLook = 0.0;
    s.waitFor([&] {
      if (host::MainLoop::now() < nextLook) return false;
      image = s.window().capture();
      d = compare(image);
      nextLook = host::MainLoop::now() + 0.1;
      return matches(d);
    });
    const std::string path = std::string(TOVIK_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(savePng(image, path)) << path;
    ASSERT_TRUE(d.sameSize) << name;
    EXPECT_TRUE(matches(d)) << name << ": " << d.differingPixels << " of " << d.totalPixels
                            << " pixels differ, the largest channel difference is "
                            << d.largestChannelDifference;
  }
};

TEST_F(E2eScreenshot, AFreshEditorEqualsTheGoldenImage) {
  const std::string golden = std::string(TOVIK_GALLERY_DIR) + "/waiting-for-audio.png";
  expectWindowMatches("waiting-for-audio", {}, {}, [&](const host::WindowImage& image) {
    return compareWithPng(image, golden, kGalleryChannelTolerance);
  });
}

struct Scene {
  const char* name;
  float drawScale;
  bool argb;
  void (*act)(Session&);                    // in the real window
  void (*offScreen)(tovik_ui::test::Editor&);  // the same state off-screen
};

// For the test names and messages.
void PrintTo(const Scene& scene, std::ostream* os) { *os << scene.name; }

const Scene kScenes[] = {
    {"bypass", 1.f, false, [](Session& s) { s.click(150, 657); },
     [](tovik_ui::test::Editor& e) { e.SetParam(kActive, 0.0); }},
    {"auto-high-quality", 1.f, false,
     [](Session& s) {
       s.click(1300, 485);
       s.click(1236, 654);
     },
     [](tovik_ui::test::Editor& e) {
       e.SetParam(kAuto, 1.0);
       e.SetParam(kQuality, 1.0);
     }},
    {"spectrum-off-difference", 1.f, false,
     [](Session& s) {
       s.click(118, 237);
       s.run(kPastDoubleClick);
       s.click(118, 189);
     },
     [](tovik_ui::test::Editor& e) {
       e.Press(118, 237);
       e.Release(118, 237);
       e.Press(118, 189);
       e.Release(118, 189);
     }},
    {"scale-065", 0.65f, false, [](Session& s) { s.window().requestSize(910, 455); }, nullptr},
    {"scale-150", 1.5f, false, [](Session& s) { s.window().requestSize(2100, 1050); }, nullptr},
    {"argb-parent", 1.f, true, nullptr, nullptr},
};

class E2eScreenshotScene : public E2eScreenshot, public ::testing::WithParamInterface<Scene> {};

TEST_P(E2eScreenshotScene, EqualsTheOffScreenRender) {
  const Scene& scene = GetParam();
  tovik_ui::test::Editor offScreen(scene.drawScale);
  if (scene.offScreen != nullptr) scene.offScreen(offScreen);
  offScreen.Render();
  const int w = offScreen.PixelWidth(), h = offScreen.PixelHeight();
  const auto* rows = offScreen.Row(0);
  const int stride = h > 1 ? int(reinterpret_cast<const unsigned char*>(offScreen.Row(1)) -
                                 reinterpret_cast<const unsigned char*>(rows))
                           : w * 4;

  host::EditorWindowOptions options;
  options.argbVisual = scene.argb;
  expectWindowMatches(scene.name, options,
                      scene.act != nullptr ? std::function<void(Session&)>(scene.act) : nullptr,
                      [&](const host::WindowImage& image) {
                        return compareImage(image, rows, w, h, stride, kGalleryChannelTolerance);
                      });
}

INSTANTIATE_TEST_SUITE_P(Scenes, E2eScreenshotScene, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace tovik::e2e
