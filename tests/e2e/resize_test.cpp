// The resize grip dragged with the real pointer: the editor asks the host, our top-level window
// follows, and the host's get_size, our window and the plug-in's window agree at every step.
#include <algorithm>
#include <cmath>

#include "e2e_fixture.h"

namespace tovik::e2e {
namespace {

const auto* const kXServer = ::testing::AddGlobalTestEnvironment(new test::PrivateXServerEnvironment);

using E2eResize = E2eTest;

struct Sizes {
  std::uint32_t reported[2] = {};  // get_size
  unsigned topLevel[2] = {};
  unsigned editor[2] = {};
  bool agree() const {
    return reported[0] == topLevel[0] && reported[1] == topLevel[1] && reported[0] == editor[0] &&
           reported[1] == editor[1];
  }
};

Sizes sizesOf(Session& s) {
  Sizes z;
  s.window().gui().get_size(s.plugin().clap(), &z.reported[0], &z.reported[1]);
  unsigned depth = 0;
  s.window().geometry(s.window().topLevel(), z.topLevel[0], z.topLevel[1], depth);
  s.window().geometry(s.window().editorChild(), z.editor[0], z.editor[1], depth);
  return z;
}

// The grip is the window's bottom-right 26 x 26 pixels at every scale.
void dragGrip(Session& s, int dx, int dy) {
  const int x = int(s.window().width()) - 13, y = int(s.window().height()) - 13;
  s.window().movePointer(x, y);
  s.run(0.01);
  s.press();
  constexpr int kSteps = 6;
  for (int i = 1; i <= kSteps; ++i) {
    s.window().movePointer(x + dx * i / kSteps, y + dy * i / kSteps);
    s.run(0.02);
  }
  s.release();
}

TEST_F(E2eResize, TheWindowFollowsTheGripWithinTheLimits) {
  Session& s = open();
  struct Case {
    const char* what;
    int dx, dy;
    std::uint32_t width;  // 0: follows the pointer
  };
  for (const Case& c : {Case{"grow", 280, 140, 0}, Case{"shrink", -400, -150, 0},
                        Case{"far beyond", 2500, 1500, 2100}, Case{"to the top left", -3000, -3000, 910},
                        Case{"grow from the smallest", 150, 300, 0}}) {
    SCOPED_TRACE(c.what);
    const std::uint32_t before = s.window().width();
    const int cornerX = int(before) - 13, cornerY = int(before / 2) - 13;
    dragGrip(s, c.dx, c.dy);
    ASSERT_TRUE(s.waitFor([&] { return sizesOf(s).agree(); }));
    s.run(0.05);
    const Sizes z = sizesOf(s);
    ASSERT_TRUE(z.agree()) << z.reported[0] << " " << z.topLevel[0] << " " << z.editor[0];
    EXPECT_LE(z.reported[0] - 2 * z.reported[1], 1u) << "1400 x 700 times one scale, each truncated";
    std::uint32_t expected = c.width;
    if (expected == 0) {
      // The grabbed corner stays under the pointer: the scale changes by the smaller ratio of
      // the pointer's distances from the window's origin.
      const double ratio = std::min(double(cornerX + c.dx) / cornerX, double(cornerY + c.dy) / cornerY);
      expected = std::uint32_t(std::lround(std::clamp(before * ratio, 910.0, 2100.0)));
    }
    EXPECT_NEAR(double(z.reported[0]), double(expected), 3.0) << "from " << before;
  }
}

TEST_F(E2eResize, DoubleClickOnTheGripReturnsToOneHundredPercent) {
  Session& s = open();
  dragGrip(s, 300, 150);
  ASSERT_TRUE(s.waitFor([&] { return sizesOf(s).agree() && s.window().width() > 1600; }));
  s.run(0.45);  // the drag's press is no half of a double-click
  const int x = int(s.window().width()) - 13, y = int(s.window().height()) - 13;
  s.window().movePointer(x, y);
  s.press();
  s.release();
  s.press();
  s.release();
  ASSERT_TRUE(s.waitFor([&] { return sizesOf(s).agree() && s.window().width() == 1400; }))
      << s.window().width();
  EXPECT_EQ(sizesOf(s).reported[1], 700u);
  const auto requests = s.plugin().host().calls().guiResizeRequests;
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back(), std::make_pair(1400u, 700u)) << "the host was asked";
}

}  // namespace
}  // namespace tovik::e2e
