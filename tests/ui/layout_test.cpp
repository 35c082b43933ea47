/*
 * Checks the editor's layout against kTable, whose row order is the control index: each control's
 * type, hit rectangle, parameter, tag, mouse handling and tooltip, plus the corner grip and the
 * scale limits. Further tests check tag lookup, which control takes the mouse where rectangles
 * overlap, tooltips after resting, that the panel and meter take no hover, and that closing and
 * reopening rebuilds the same controls with the current parameter values. Each test opens its own
 * Editor at scale 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "editor_fixture.h"
#include "ui/button.h"
#include "ui/delta.h"
#include "ui/knob.h"
#include "ui/meter.h"
#include "ui/panel.h"
#include "ui/resize_grip.h"
#include "ui/slider.h"
#include "ui/spectrum.h"
#include "ui/style.h"

namespace tovik_ui::test {
namespace {

using tovik::gui::kNoParameter;
using tovik::gui::kNoTag;

constexpr const char* kKnobTip =
    "Drag to adjust. Shift for fine control. Click the value to type. Double-click the knob to "
    "reset.";
constexpr const char* kSliderTip =
    "Drag the handle to adjust. Shift for fine control. Right-click to enter a value. "
    "Double-click to reset.";
constexpr const char* kSpectrumTip =
    "Show the spectrum of the output minus the aligned input. Does not change monitoring.";
constexpr const char* kAutoTip = "Fixed wet-only Drive compensation.";
constexpr const char* kActiveTip = "Enable processing or return aligned unity dry.";
constexpr const char* kQualityTip =
    "Standard 2x or High 8x. Both paths remain prepared; latency is 24 samples.";
constexpr const char* kDeltaTip = "Hold to hear the difference.";
constexpr const char* kGripTip = "Drag to scale the entire interface. Double-click for 100%.";

// One expected control; its index in kTable is its index in the editor.
struct ControlRow {
  const char* name;
  // Held by reference, which typeid results allow because they last for the whole program.
  const std::type_info& type;
  IRECT rect;
  int param;
  int tag;
  bool ignoresMouse;
  const char* tooltip;
};

const ControlRow kTable[] = {
    {"panel", typeid(Panel), {0, 0, 1400, 700}, kNoParameter, kNoTag, true, ""},
    {"meter", typeid(Meter), {1090, 27, 1330, 45}, kNoParameter, kMeterTag, true, ""},
    {"spectrum", typeid(Spectrum), {43, 111, 1357, 278}, kNoParameter, kSpectrumTag, false,
     kSpectrumTip},
    {"DRIVE", typeid(Knob), {589, 294, 811, 603}, tovik::kDrive, kNoTag, false, kKnobTip},
    {"WARMTH", typeid(Knob), {415, 334, 587, 593}, tovik::kWarmth, kNoTag, false, kKnobTip},
    {"BITE", typeid(Knob), {813, 334, 985, 593}, tovik::kBite, kNoTag, false, kKnobTip},
    {"BASS", typeid(Slider), {61, 347, 384, 412}, tovik::kBassProtect, kNoTag, false, kSliderTip},
    {"COLOR", typeid(Slider), {1020, 347, 1343, 412}, tovik::kColor, kNoTag, false, kSliderTip},
    {"MIX", typeid(Knob), {115, 406, 387, 524}, tovik::kMix, kNoTag, false, kKnobTip},
    {"OUTPUT", typeid(Knob), {1026, 406, 1298, 524}, tovik::kOutput, kNoTag, false, kKnobTip},
    {"AUTO", typeid(Button), {1260, 465, 1358, 504}, tovik::kAuto, kNoTag, false, kAutoTip},
    {"ACTIVE", typeid(Button), {73, 639, 229, 675}, tovik::kActive, kNoTag, false, kActiveTip},
    {"DELTA", typeid(Delta), {610, 628, 790, 662}, kNoParameter, kDeltaTag, false, kDeltaTip},
    {"QUALITY", typeid(Button), {1150, 634, 1322, 674}, tovik::kQuality, kNoTag, false,
     kQualityTip},
};
// Equals the number of rows in kTable, and the loops index the table by it.
constexpr int kControls = 14;

TEST(Layout, FourteenControlsInTableOrderAndTheGrip) {
  Editor editor;
  ASSERT_EQ(editor.g().NControls(), kControls);
  // Placement is the hit-test rectangle; knobs and sliders draw a little beyond it.
  for (int i = 0; i < kControls; ++i) {
    const ControlRow& row = kTable[i];
    SCOPED_TRACE(row.name);
    IControl* c = editor.Control(i);
    // typeid on the dereferenced pointer gives the dynamic type, so a subclass would not match.
    EXPECT_EQ(typeid(*c), row.type);
    EXPECT_EQ(c->GetTargetRECT(), row.rect);
    EXPECT_EQ(c->GetParamIdx(), row.param);
    EXPECT_EQ(c->GetTag(), row.tag);
    EXPECT_EQ(c->GetIgnoreMouse(), row.ignoresMouse);
    EXPECT_EQ(c->GetTooltip(), row.tooltip);
  }
  // The three Buttons share a type, so their kind is what tells AUTO, ACTIVE and QUALITY apart;
  // the static_cast relies on the type check above.
  EXPECT_EQ(static_cast<Button*>(editor.Control(10))->Kind(), ButtonKind::Auto);
  EXPECT_EQ(static_cast<Button*>(editor.Control(11))->Kind(), ButtonKind::Active);
  EXPECT_EQ(static_cast<Button*>(editor.Control(13))->Kind(), ButtonKind::Quality);

  auto* grip = editor.g().GetCornerResizer();
  ASSERT_NE(dynamic_cast<ResizeGrip*>(grip), nullptr);
  // At scale 1 the grip is a 26 x 26 square in the corner.
  EXPECT_EQ(grip->GetRECT(), IRECT(1374, 674, 1400, 700));
  EXPECT_EQ(grip->GetTooltip(), kGripTip);
  EXPECT_EQ(editor.g().GetMinScale(), 0.65f);
  EXPECT_EQ(editor.g().GetMaxScale(), 1.5f);
}

TEST(Layout, TagsFindTheirControls) {
  Editor editor;
  // Indices 1, 2 and 12 are the meter, spectrum and DELTA rows of kTable.
  EXPECT_EQ(editor.g().GetControlWithTag(kMeterTag), editor.Control(1));
  EXPECT_EQ(editor.g().GetControlWithTag(kSpectrumTag), editor.Control(2));
  EXPECT_EQ(editor.g().GetControlWithTag(kDeltaTag), editor.Control(12));
}

// Where rectangles overlap, the control attached later takes the mouse; the panel and the
// meter never do.
TEST(Layout, HitTestingFollowsTheStacking) {
  struct Case {
    float x, y;
    const char* expected;  // table name, "grip", or nullptr for nothing
  };
  // Expected names are looked up in kTable by name, so each must be a table name or the word grip.
  const Case cases[] = {
      {1270, 480, "AUTO"},      // inside OUTPUT's rectangle too
      {1297, 503, "AUTO"},      // OUTPUT's right edge is exclusive
      {1300, 480, "AUTO"},
      {1250, 480, "OUTPUT"},
      {200, 409, "MIX"},        // over BASS's lower edge
      {200, 400, "BASS"},
      {1030, 409, "OUTPUT"},    // over COLOR's lower edge
      {1030, 400, "COLOR"},
      {700, 300, "DRIVE"},
      {700, 645, "DELTA"},
      {100, 650, "ACTIVE"},
      {1200, 650, "QUALITY"},
      {100, 150, "spectrum"},
      {1390, 690, "grip"},
      {1200, 36, nullptr},      // meter
      {300, 40, nullptr},       // panel
      {1000, 620, nullptr},     // panel
  };
  Editor editor;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    IControl* hit = editor.g().GetMouseControl(c.x, c.y);
    if (c.expected == nullptr) {
      EXPECT_EQ(hit, nullptr);
    } else if (std::string(c.expected) == "grip") {
      EXPECT_EQ(hit, editor.g().GetCornerResizer());
    } else {
      int index = 0;
      while (std::string(kTable[index].name) != c.expected) ++index;
      EXPECT_EQ(hit, editor.Control(index)) << "expected " << c.expected;
    }
  }
}

TEST(Layout, TooltipAfterRestingOverAControl) {
  struct Case {
    float x, y;
    const char* tooltip;
  };
  const Case cases[] = {
      {300, 40, ""},            // panel
      {1200, 36, ""},           // meter
      {700, 330, kKnobTip},
      {174, 465, kKnobTip},
      {200, 380, kSliderTip},
      {1270, 480, kAutoTip},
      {100, 650, kActiveTip},
      {1200, 650, kQualityTip},
      {700, 645, kDeltaTip},
      {1390, 690, kGripTip},
      {700, 200, kSpectrumTip},
      {100, 235, "Enable spectrum display."},  // the ON/OFF plate
  };
  Editor editor;
  double now = 10.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Clears the previous hover, so each case rests afresh.
    editor.g().OnMouseOut();
    editor.Hover(c.x, c.y, now);
    IRECT area;
    // A frame one second after the hover, which is long enough for the tooltip to show.
    editor.g().OnFrame(now + 1.0, &area);
    EXPECT_EQ(editor.g().GetShownTooltip(), c.tooltip);
    // Keeps the clock moving forward, past the previous case's frame.
    now += 5.0;
  }
}

TEST(Layout, PanelAndMeterGetNoHover) {
  Editor editor;
  editor.Hover(300, 40, 1.0);
  editor.Hover(1200, 36, 2.0);
  // Neither control may report the pointer as over it, which matches their ignoring the mouse.
  EXPECT_FALSE(editor.Control(0)->GetMouseIsOver());
  EXPECT_FALSE(editor.Control(1)->GetMouseIsOver());
}

TEST(Layout, ReopeningRebuildsWithCurrentValuesAndDeltaUnlit) {
  Editor editor;
  // DELTA is held when the window closes; after reopening, the new DELTA control must start at 0.
  editor.Press(700, 645);  // DELTA held when the window closes
  editor.SetParam(tovik::kDrive, 12.0);
  editor.SetParam(tovik::kActive, 0.0);
  editor.Close();
  editor.Open();
  ASSERT_EQ(editor.g().NControls(), kControls);
  EXPECT_NE(editor.Control(3), nullptr);
  // A Drive of 12 reaches the new controls as normalised 0.5, through PushParams in Open.
  EXPECT_DOUBLE_EQ(editor.Control(3)->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(editor.Control(11)->GetValue(), 0.0);
  EXPECT_DOUBLE_EQ(editor.Control(12)->GetValue(), 0.0);
  // The rebuilt controls keep the table's rectangles.
  for (int i = 0; i < kControls; ++i) EXPECT_EQ(editor.Control(i)->GetTargetRECT(), kTable[i].rect);
}

}  // namespace
}  // namespace tovik_ui::test
