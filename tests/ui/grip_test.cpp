/*
 * Checks the corner resize grip: its on-screen size at several draw scales, a double-click that
 * returns to 100% and asks the host to resize, drag scaling with its clamp between 0.65 and 1.5,
 * and a hatch colour that follows the pointer. The first test reuses one Editor across all scales,
 * while the others build a fresh editor for each case or test.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "ui/style.h"

namespace tovik_ui::test {
namespace {

// On screen the grip stays a 26 x 26 square in the corner whatever the draw scale.
TEST(ResizeGrip, CornerSquareAtEveryScale) {
  struct Case {
    float scale;
    IRECT rect;
  };
  // The grip's side is 26 device pixels divided by the scale, in logical units: at 1.0 the left
  // edge is 1374, and 26 / 0.65 = 40 gives 1360.
  const Case cases[] = {
      {1.0f, {1374, 674, 1400, 700}},
      {1.5f, {1400 - 26 / 1.5f, 700 - 26 / 1.5f, 1400, 700}},
      {0.65f, {1360, 660, 1400, 700}},
  };
  Editor editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // Changes only the draw scale and keeps the 1400 x 700 logical size.
    editor.g().Resize(1400, 700, c.scale, false);
    const IRECT r = editor.g().GetCornerResizer()->GetRECT();
    EXPECT_FLOAT_EQ(r.L, c.rect.L);
    EXPECT_FLOAT_EQ(r.T, c.rect.T);
    EXPECT_EQ(r.R, 1400.f);
    EXPECT_EQ(r.B, 700.f);
  }
}

TEST(ResizeGrip, DoubleClickReturnsToFullSizeAndAsksTheHost) {
  struct Case {
    float screen;
    int width;
    int height;
  };
  // The window size is the logical size times the screen scale: 2800 x 1400 at screen scale 2.
  for (const Case& c : {Case{1.f, 1400, 700}, Case{2.f, 2800, 1400}}) {
    SCOPED_TRACE(c.screen);
    Editor editor(1.3f, c.screen);
    const IRECT grip = editor.g().GetCornerResizer()->GetRECT();
    editor.g().OnMouseDblClick(grip.MW(), grip.MH(), IMouseMod(true));
    editor.Release(grip.MW(), grip.MH());
    EXPECT_EQ(editor.g().GetDrawScale(), 1.0f);
    const auto resizes = editor.delegate.Resizes();
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back().width, c.width);
    EXPECT_EQ(resizes.back().height, c.height);
    EXPECT_TRUE(resizes.back().askHost);
    EXPECT_EQ(editor.g().WindowWidth(), c.width);
  }
}

// Dragging scales by the smaller of the two ratios and stops at the limits.
TEST(ResizeGrip, DragScalesWithinTheLimits) {
  struct Case {
    float toX, toY;
    float scale;
    int windowW, windowH;
  };
  // The scale is min(toX/1400, toY/700): 1680/1400 = 1.2 against 910/700 = 1.3 gives 1.2; 5000
  // clamps to 1.5, and -300, or x = 100 (about 0.07), clamps to 0.65.
  const Case cases[] = {
      {1400 * 1.2f, 700 * 1.3f, 1.2f, 1680, 840},  // smaller ratio wins
      {5000, 5000, 1.5f, 2100, 1050},
      {-300, -300, 0.65f, 910, 455},
      {100, 600, 0.65f, 910, 455},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.toX << "," << c.toY);
    Editor editor;
    // Presses just inside the grip's bottom-right corner.
    editor.Press(1400 - 0.001f, 700 - 0.001f);
    EXPECT_TRUE(editor.g().IsInDragResize());
    editor.Drag(c.toX, c.toY, 1, 1);
    editor.Release(c.toX, c.toY);
    EXPECT_FALSE(editor.g().IsInDragResize());
    EXPECT_NEAR(editor.g().GetDrawScale(), c.scale, 1e-4);
    EXPECT_EQ(editor.g().WindowWidth(), c.windowW);
    EXPECT_EQ(editor.g().WindowHeight(), c.windowH);
    // The layout is only magnified: controls keep their logical rectangles.
    EXPECT_EQ(editor.Control(3)->GetTargetRECT(), IRECT(589, 294, 811, 603));
  }
}

TEST(ResizeGrip, HatchTurnsAmberUnderThePointer) {
  Editor editor(1.f, 1.f, true);
  auto hatchColour = [&editor]() {
    // Clearing the record first keeps only this frame's calls.
    editor.recorder->record.Clear();
    editor.Render();
    IColor last{};
    int lines = 0;
    for (const CanvasCall& c : editor.recorder->record.Find("DrawLine")) {
      if (c.args[1] == 697.f) {  // B - 3: the grip's three strokes start there
        last = c.colour;
        ++lines;
      }
    }
    EXPECT_EQ(lines, 3);
    return last;
  };
  EXPECT_EQ(hatchColour(), kColMuted);
  // Hovers over the grip, then at a later time moves away to a point outside it.
  editor.Hover(1390, 690, 1.0);
  EXPECT_EQ(hatchColour(), kColAmber);
  editor.Hover(700, 600, 2.0);
  EXPECT_EQ(hatchColour(), kColMuted);
}

}  // namespace
}  // namespace tovik_ui::test
