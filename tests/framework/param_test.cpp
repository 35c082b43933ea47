// Value rules of one parameter object.
#include "framework/param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tovik {
namespace {

// The 64-byte buffer is larger than any text these cases produce, so nothing here is truncated.
std::string text(const Param& p, double x) {
  char buffer[64];
  p.displayText(x, buffer, sizeof buffer);
  return buffer;
}

TEST(ParamRules, PrecisionFollowsTheStep) {
  struct Case {
    double step;
    int precision;
  };
  for (const Case& c : {Case{0.01, 2}, Case{0.1, 1}, Case{1.0, 0}, Case{0.5, 1}, Case{0.25, 2},
                        Case{0.001, 3}, Case{1e-9, 6}, Case{2.0, 0}})
    EXPECT_EQ(displayPrecision(c.step), c.precision) << c.step;
}

TEST(ParamRules, ConstrainAndNormalise) {
  Param output;
  output.initDouble("Output", 0.0, -24.0, 12.0, 0.01, "dB");
  EXPECT_EQ(output.constrain(13.0), 12.0);
  EXPECT_EQ(output.constrain(-30.0), -24.0);
  EXPECT_EQ(output.constrain(1.234567), 1.234567);  // double parameters are not quantised
  // Normalised is (v - min) / (max - min): (0 + 24) / 36 = 2/3.
  EXPECT_DOUBLE_EQ(output.toNormalised(0.0), 2.0 / 3.0);
  // (100 + 24) / 36 would be above 1, so toNormalised clamps, whereas fromNormalised below does
  // not: -24 + 1.5 * 36 = 30.
  EXPECT_EQ(output.toNormalised(100.0), 1.0);
  EXPECT_EQ(output.fromNormalised(1.5), 30.0);  // no clamp: callers constrain
  EXPECT_EQ(output.value(), 0.0);

  Param quality;
  // Two names give an enum from 0 to 1 that is stepped, so constrain rounds to whole values.
  quality.initEnum("Quality", 0, {"Standard", "High"});
  EXPECT_TRUE(quality.stepped());
  EXPECT_EQ(quality.constrain(0.5), 1.0);  // halves away from zero
  EXPECT_EQ(quality.constrain(0.49), 0.0);
  EXPECT_EQ(quality.constrain(-0.5), 0.0);  // -1 after rounding, then clamped
  EXPECT_EQ(quality.constrain(7.0), 1.0);
  EXPECT_EQ(quality.maxValue(), 1.0);

  // Raising max to min + step keeps the range above zero, so normalising never divides by zero.
  Param degenerate;  // max below min + step is raised to min + step
  degenerate.initDouble("D", 5.0, 5.0, 5.0, 0.1, "");
  EXPECT_DOUBLE_EQ(degenerate.maxValue(), 5.1);
  EXPECT_EQ(degenerate.toNormalised(5.0), 0.0);
}

TEST(ParamRules, NonFiniteValuesAreRefused) {
  Param drive;
  drive.initDouble("Drive", 0.0, 0.0, 24.0, 0.01, "dB");
  // A non-finite value returns false and leaves the last good value, 6, in place.
  ASSERT_TRUE(drive.set(6.0));
  for (double bad : {NAN, INFINITY, -INFINITY}) {
    EXPECT_FALSE(drive.set(bad));
    EXPECT_EQ(drive.value(), 6.0);
  }
  // A huge but finite value is accepted and clamped to the maximum, 24.
  EXPECT_TRUE(drive.set(1e300));
  EXPECT_EQ(drive.value(), 24.0);
}

TEST(ParamRules, DisplayTexts) {
  Param drive, warmth, output, autoComp, quality;
  drive.initDouble("Drive", 0.0, 0.0, 24.0, 0.01, "dB");
  warmth.initDouble("Warmth", 0.0, 0.0, 100.0, 0.1, "%");
  output.initDouble("Output", 0.0, -24.0, 12.0, 0.01, "dB");
  autoComp.initBool("Auto", false);
  quality.initEnum("Quality", 0, {"Standard", "High"});
  Param whole;
  whole.initDouble("Whole", 0.0, -10.0, 10.0, 1.0, "");
  // Two decimals come from the 0.01 step; -0.0 shows without a sign; a bool reads "on" above its
  // midpoint; with step 1, halves round away from zero (2.5 gives "3", -2.5 gives "-3").
  EXPECT_EQ(text(drive, 12.0), "12.00");
  EXPECT_EQ(text(warmth, 37.5), "37.5");
  EXPECT_EQ(text(output, -0.0), "0.00");
  EXPECT_EQ(text(autoComp, 1.0), "on");
  EXPECT_EQ(text(autoComp, 0.7), "on");
  EXPECT_EQ(text(quality, 1.0), "High");
  EXPECT_EQ(text(whole, 2.5), "3");
  EXPECT_EQ(text(whole, -2.5), "-3");

  // With 4 bytes the text is cut to 3 characters plus the terminator.
  char tiny[4];
  drive.displayText(12.0, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "12.");
}

TEST(ParamRules, TextToPlain) {
  Param color, active;
  color.initDouble("Color", 0.0, -100.0, 100.0, 0.1, "");
  active.initBool("Active", true);
  double v = 0;
  // The leading number is read and the rest of the text ignored.
  ASSERT_TRUE(color.textToPlain("-12.5 units", v));
  EXPECT_EQ(v, -12.5);
  // Text with no number, and empty text, still succeed and give 0; a parsed value is clamped (1e5
  // becomes 100) and leading blanks are skipped.
  ASSERT_TRUE(color.textToPlain("abc", v));
  EXPECT_EQ(v, 0.0);
  ASSERT_TRUE(color.textToPlain("", v));
  EXPECT_EQ(v, 0.0);
  ASSERT_TRUE(color.textToPlain("1e5", v));
  EXPECT_EQ(v, 100.0);
  ASSERT_TRUE(color.textToPlain("\t -7", v));
  EXPECT_EQ(v, -7.0);
  // "nan" and a null pointer are the refused inputs.
  EXPECT_FALSE(color.textToPlain("nan", v));
  EXPECT_FALSE(color.textToPlain(nullptr, v));
  ASSERT_TRUE(active.textToPlain("off", v));
  EXPECT_EQ(v, 0.0);
  ASSERT_TRUE(active.textToPlain("on", v));
  EXPECT_EQ(v, 1.0);
  // Only the exact lowercase "on" gives 1 for a bool; "ON" gives 0.
  ASSERT_TRUE(active.textToPlain("ON", v));
  EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace tovik
