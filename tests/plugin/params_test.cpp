// The parameter set through the host's params extension.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "plugin_test.h"

namespace tovik::test {
namespace {

using ParamsTest = PluginTest;

// Returns "<fail>" when value_to_text refuses, so a failure shows up as a mismatching string in
// the test output rather than as a stale buffer.
std::string toText(const Instance& in, clap_id id, double hostValue) {
  char buffer[64];
  if (!in.params()->value_to_text(in.plugin, id, hostValue, buffer, sizeof buffer)) return "<fail>";
  return buffer;
}

// -999 lies outside every host range of 0..1, so a refused conversion can never pass for a real
// value.
double fromText(const Instance& in, clap_id id, const char* text) {
  double v = -999.0;
  if (!in.params()->text_to_value(in.plugin, id, text, &v)) return -999.0;
  return v;
}

TEST_F(ParamsTest, InfoOfEveryParameter) {
  FakeHost host;
  Instance in(host);
  const clap_plugin_params_t* params = in.params();
  ASSERT_EQ(params->count(in.plugin), 10u);
  struct Row {
    const char* name;
    double min, max, def;
    bool stepped;
  };
  // Min and max are host values, so every range is 0..1 and plain units appear only in text;
  // Output's default of 2/3 is the host value that ValueToText shows as 0.00 dB.
  const Row rows[] = {
      {"Drive", 0, 1, 0, false},          {"Warmth", 0, 1, 0, false},
      {"Bite", 0, 1, 0, false},           {"Color", 0, 1, 0.5, false},
      {"Bass Protect", 0, 1, 0, false},   {"Mix", 0, 1, 1, false},
      {"Output", 0, 1, 2.0 / 3.0, false}, {"Auto", 0, 1, 0, true},
      {"Active", 0, 1, 1, true},          {"Quality", 0, 1, 0, true},
  };
  for (uint32_t i = 0; i < 10; ++i) {
    clap_param_info_t info;
    // Filling with 0x5A makes any field that get_info leaves unwritten differ from what the checks
    // expect, including the empty module string and the null cookie.
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_TRUE(params->get_info(in.plugin, i, &info));
    EXPECT_EQ(info.id, i);
    EXPECT_STREQ(info.name, rows[i].name);
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.cookie, nullptr);
    // Only Auto, Active and Quality carry the stepped flag; every parameter must be automatable
    // and must require process.
    const uint32_t flags = CLAP_PARAM_REQUIRES_PROCESS | CLAP_PARAM_IS_AUTOMATABLE |
                           (rows[i].stepped ? CLAP_PARAM_IS_STEPPED : 0u);
    EXPECT_EQ(info.flags, flags) << rows[i].name;
    EXPECT_EQ(info.min_value, rows[i].min);
    EXPECT_EQ(info.max_value, rows[i].max);
    EXPECT_DOUBLE_EQ(info.default_value, rows[i].def) << rows[i].name;
    double value = -1;
    ASSERT_TRUE(params->get_value(in.plugin, i, &value));
    EXPECT_DOUBLE_EQ(value, rows[i].def) << rows[i].name;
  }
  // Id 10 is one past the last parameter; it and null output pointers must be refused.
  clap_param_info_t info;
  EXPECT_FALSE(params->get_info(in.plugin, 10, &info));
  EXPECT_FALSE(params->get_info(in.plugin, 0, nullptr));
  double v;
  EXPECT_FALSE(params->get_value(in.plugin, 10, &v));
  EXPECT_FALSE(params->get_value(in.plugin, 0, nullptr));
}

TEST_F(ParamsTest, ValueToText) {
  FakeHost host;
  Instance in(host);
  struct Case {
    clap_id id;
    double hostValue;
    const char* text;
  };
  // Readings of the cases: Drive 0..1 shows 0..24 dB (0.5 gives 12.00), Color shows -100..100
  // (0.25 gives -50.0), Output shows -24..+12 dB (2/3 gives 0.00), and Quality switches from
  // Standard to High between host 0.4 and 0.6.
  const Case cases[] = {
      {0, 0.5, "12.00 dB"}, {5, 1.0, "100.0 %"},  {3, 0.25, "-50.0"},   {6, 0.0, "-24.00 dB"},
      {8, 1.0, "on"},       {9, 0.0, "Standard"}, {5, 0.5, "50.0 %"},   {6, 2.0 / 3.0, "0.00 dB"},
      {7, 0.0, "off"},      {9, 0.6, "High"},     {9, 0.4, "Standard"}, {1, 0.375, "37.5 %"},
      {0, 7.0, "24.00 dB"},  // out of range: clamped
  };
  for (const Case& c : cases)
    EXPECT_EQ(toText(in, c.id, c.hostValue), c.text) << c.id << " " << c.hostValue;

  // value_to_text must fail rather than truncate: with 8 bytes the text and its NUL do not fit,
  // and with 9 they just do.
  char small[8];
  EXPECT_FALSE(in.params()->value_to_text(in.plugin, 0, 0.5, small, 8));  // "12.00 dB" + NUL = 9
  char exact[9];
  EXPECT_TRUE(in.params()->value_to_text(in.plugin, 0, 0.5, exact, 9));
  char buffer[64];
  // Id 10, a null buffer and a NaN host value are all refused.
  EXPECT_FALSE(in.params()->value_to_text(in.plugin, 10, 0.5, buffer, 64));
  EXPECT_FALSE(in.params()->value_to_text(in.plugin, 0, 0.5, nullptr, 64));
  EXPECT_FALSE(in.params()->value_to_text(in.plugin, 0, std::nan(""), buffer, 64));
}

TEST_F(ParamsTest, TextToValue) {
  FakeHost host;
  Instance in(host);
  struct Case {
    clap_id id;
    const char* text;
    double hostValue;
  };
  // Parsing rules shown by the cases: leading blanks and a plus sign are accepted and units are
  // optional. Values beyond the range clamp, so Color 25 gives (25+100)/200 = 0.625 and -150 gives
  // 0. Unparsable text and an underflowing number succeed with host 0. Enum and on/off texts must
  // match exactly, so "high" and "1" give 0.
  const Case cases[] = {
      {0, "6 dB", 0.25},         {0, "30", 1.0},
      {0, "no number", 0.0},     {8, "on", 1.0},
      {8, "off", 0.0},           {8, "1", 0.0},
      {9, "High", 1.0},          {9, "high", 0.0},
      {3, "-150", 0.0},          {3, "25", 125.0 / 200.0},
      {6, "0.00 dB", 2.0 / 3.0}, {5, " 50", 0.5},
      {5, "+50", 0.5},           {0, "1e-400", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(fromText(in, c.id, c.text), c.hostValue) << c.text;
}

TEST_F(ParamsTest, NonFiniteTextIsRefused) {
  FakeHost host;
  Instance in(host);
  // Text naming no finite number, including the overflowing 1e999, must be refused and leave the
  // output untouched, unlike unparsable text, which yields 0.
  for (const char* text : {"nan", "inf", "-inf", "infinity", "1e999", "NAN dB"}) {
    double v = 0.123;
    EXPECT_FALSE(in.params()->text_to_value(in.plugin, 0, text, &v)) << text;
    EXPECT_EQ(v, 0.123);
  }
  double v;
  EXPECT_FALSE(in.params()->text_to_value(in.plugin, 0, nullptr, &v));
  EXPECT_FALSE(in.params()->text_to_value(in.plugin, 10, "1", &v));
  EXPECT_FALSE(in.params()->text_to_value(in.plugin, 0, "1", nullptr));
}

// A checker's round trip: the text of a value reads back as the same value.
TEST_F(ParamsTest, TextRoundTrip) {
  FakeHost host;
  Instance in(host);
  for (clap_id id = 0; id < 10; ++id) {
    for (double v : {0.0, 0.1, 0.25, 0.3333, 0.5, 0.77, 1.0}) {
      const std::string text = toText(in, id, v);
      const double back = fromText(in, id, text.c_str());
      // Texts are compared rather than values because the shown text rounds: Drive 0.3333 is
      // 7.9992 dB and shows "8.00 dB", which reads back as 8/24 and prints the same text.
      EXPECT_EQ(toText(in, id, back), text) << id << " " << v;
    }
  }
}

}  // namespace
}  // namespace tovik::test
