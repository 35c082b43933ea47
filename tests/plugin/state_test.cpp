// The 80-byte state: its bytes, its load rules and its failures.
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "plugin_test.h"

namespace tovik::test {
namespace {

using StateTest = PluginTest;

// Plain values of a fresh instance, by id: Mix is 100 and Active is 1, and all the others are 0,
// which includes Output at 0 dB and Color at its centre.
constexpr double kDefaults[10] = {0, 0, 0, 0, 0, 100, 0, 0, 1, 0};

// Decodes the saved state as ten 8-byte little-endian doubles, with field i at bytes 8i to 8i+7 in
// id order.
void plainValues(const Instance& in, double (&out)[10]) {
  const std::vector<unsigned char> bytes = saveState(in);
  ASSERT_EQ(bytes.size(), 80u);
  for (int i = 0; i < 10; ++i) {
    uint64_t bits = 0;
    for (int b = 0; b < 8; ++b) bits |= uint64_t{bytes[i * 8 + b]} << (8 * b);
    out[i] = std::bit_cast<double>(bits);
  }
}

// Sends one host value through flush, so the change lands without activation or a process call.
void setPlain(const Instance& in, clap_id id, double hostValue) {
  InputEvents events;
  events.addParamValue(id, hostValue);
  in.params()->flush(in.plugin, events.list(), nullptr);
}

TEST_F(StateTest, FreshInstanceSavesTheDefaults) {
  FakeHost host;
  Instance in(host);
  const std::vector<unsigned char> bytes = saveState(in);
  ASSERT_EQ(bytes.size(), 80u);
  // Every field is a zero double except for the top two bytes of field 5 (bytes 46 and 47) and of
  // field 8 (bytes 70 and 71).
  std::vector<unsigned char> expected(80, 0);
  expected[46] = 0x59;
  expected[47] = 0x40;  // Mix 100.0
  expected[70] = 0xf0;
  expected[71] = 0x3f;  // Active 1.0
  EXPECT_EQ(bytes, expected);
}

TEST_F(StateTest, DriveTwelveDecibels) {
  FakeHost host;
  Instance in(host);
  setPlain(in, 0, 0.5);
  const std::vector<unsigned char> bytes = saveState(in);
  const std::vector<unsigned char> drive(bytes.begin(), bytes.begin() + 8);
  // Host 0.5 is 12 dB, so the first field holds 12.0 as a little-endian double.
  EXPECT_EQ(drive, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0x28, 0x40}));
}

TEST_F(StateTest, LoadConstrainsEveryField) {
  FakeHost host;
  Instance in(host);
  const double stored[10] = {30.0, 37.55, -5, 0, 50, 100, -30, 0.7, 0.5, -6.5};
  ASSERT_TRUE(loadState(in, stateBytes(stored)));
  double now[10];
  plainValues(in, now);
  // Drive 30 clamps to 24, Bite -5 to 0 and Output -30 to -24. Auto 0.7 and Active 0.5 round up to
  // 1, and Quality -6.5 becomes 0. In-range continuous values such as Warmth 37.55 are kept
  // exactly.
  const double expected[10] = {24.0, 37.55, 0, 0, 50, 100, -24, 1.0, 1.0, 0.0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(now[i], expected[i]) << i;
}

TEST_F(StateTest, LoadThenSaveGivesTheSameBytes) {
  const double stored[10] = {12.34, 55.5, 10, -42.1, 99.9, 25, 6.5, 1, 0, 1};
  FakeHost host;
  Instance a(host);
  ASSERT_TRUE(loadState(a, stateBytes(stored)));
  const std::vector<unsigned char> saved = saveState(a);
  // In-range values survive a load and a save bit for bit.
  EXPECT_EQ(saved, stateBytes(stored));
  // Into a new instance, delivered in prime-sized pieces.
  for (uint64_t piece : {1u, 2u, 3u, 7u, 13u, 79u}) {
    Instance b(host);
    ASSERT_TRUE(loadState(b, saved, piece)) << piece;
    EXPECT_EQ(saveState(b), saved) << piece;
  }
}

TEST_F(StateTest, ShortChunkAppliesLeadingFieldsAndFails) {
  FakeHost host;
  Instance in(host);
  const double stored[10] = {6, 10, 20, 30, 40, 50, 6, 1, 0, 1};
  std::vector<unsigned char> bytes = stateBytes(stored);
  bytes.resize(44);  // five whole fields and half of the sixth
  const int rescans = host.rescanCalls;
  // An end of stream before 80 bytes applies the whole fields read so far, yet still reports
  // failure and asks for no rescan.
  EXPECT_FALSE(loadState(in, bytes, 1));
  double now[10];
  plainValues(in, now);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(now[i], stored[i]) << i;
  for (int i = 5; i < 10; ++i) EXPECT_EQ(now[i], kDefaults[i]) << i;
  EXPECT_EQ(host.rescanCalls, rescans);
}

TEST_F(StateTest, FailuresThatChangeNothing) {
  const double stored[10] = {6, 10, 20, 30, 40, 50, 6, 1, 0, 1};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    int64_t errorAtByte;
  };
  double withNan[10] = {6, 10, 20, 30, 40, 50, 6, 1, 0, 1};
  withNan[7] = nan;
  double withInf[10] = {6, 10, 20, 30, 40, 50, 6, 1, 0, 1};
  withInf[0] = -inf;
  std::vector<unsigned char> shortNan = stateBytes(withNan);
  shortNan.resize(64);
  shortNan.insert(shortNan.end(), {0, 0, 0, 0, 0, 0, 0xf8, 0x7f});  // NaN in field 8, then cut
  // Unlike a plain short chunk, each case here, including a read error after five whole fields and
  // a non-finite field inside a short chunk, rejects the load with no field applied.
  const Case cases[] = {
      {"empty", {}, -1},
      {"read error at start", stateBytes(stored), 0},
      {"read error after 40 bytes", stateBytes(stored), 40},
      {"NaN field", stateBytes(withNan), -1},
      {"infinite field", stateBytes(withInf), -1},
      {"NaN field in a short chunk", shortNan, -1},
  };
  for (const Case& c : cases) {
    FakeHost host;
    Instance in(host);
    // Reads come 8 bytes at a time, one field each.
    MemoryIn stream(c.bytes, 8);
    stream.errorAtByte = c.errorAtByte;
    EXPECT_FALSE(in.state()->load(in.plugin, &stream.stream)) << c.what;
    double now[10];
    plainValues(in, now);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(now[i], kDefaults[i]) << c.what << " field " << i;
    EXPECT_EQ(host.rescanCalls, 0) << c.what;
  }
}

TEST_F(StateTest, LongChunkUsesTheFirst80Bytes) {
  FakeHost host;
  Instance in(host);
  const double stored[10] = {6, 10, 20, 30, 40, 50, 6, 1, 0, 1};
  std::vector<unsigned char> bytes = stateBytes(stored);
  // Bytes past 80 are not read into the parameters; if they were, the 0xFF patterns would be NaN
  // fields and fail the load.
  bytes.resize(88 + 1000, 0xFF);  // beyond 80: NaN patterns, ignored
  EXPECT_TRUE(loadState(in, bytes, 256));
  EXPECT_EQ(saveState(in), stateBytes(stored));
}

TEST_F(StateTest, CompleteLoadAsksForARescanOfValues) {
  const double stored[10] = {6, 10, 20, 30, 40, 50, 6, 1, 0, 1};
  {
    FakeHost host;
    Instance in(host);
    ASSERT_TRUE(loadState(in, stateBytes(stored)));
    // A complete load asks the host once to rescan values.
    EXPECT_EQ(host.rescanCalls, 1);
    EXPECT_EQ(host.lastRescanFlags, CLAP_PARAM_RESCAN_VALUES);
  }
  {
    HostSwitches sw;
    sw.paramsRescan = false;
    FakeHost host(sw);
    Instance in(host);
    ASSERT_TRUE(loadState(in, stateBytes(stored)));
    // A host with the params extension but no rescan gets a log message instead.
    EXPECT_TRUE(host.logged("clap_host_params is partially implemented"));
  }
  {
    HostSwitches sw;
    sw.params = false;
    sw.log = false;  // the message would go to standard error: there is none to give
    FakeHost host(sw);
    Instance in(host);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loadState(in, stateBytes(stored)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST_F(StateTest, SaveFailsWhenTheStreamRefuses) {
  FakeHost host;
  Instance in(host);
  MemoryOut pieces;
  pieces.maxPerCall = 3;  // many partial writes are fine
  EXPECT_TRUE(in.state()->save(in.plugin, &pieces.stream));
  EXPECT_EQ(pieces.bytes, saveState(in));

  MemoryOut error;
  // The second write call fails, so save must fail even though the first 16 bytes were accepted.
  error.maxPerCall = 16;
  error.failAtCall = 2;
  EXPECT_FALSE(in.state()->save(in.plugin, &error.stream));
  MemoryOut zero;
  // A write that accepts zero bytes on the first call must fail the save.
  zero.acceptZeroAtCall = 0;
  EXPECT_FALSE(in.state()->save(in.plugin, &zero.stream));
  // Null streams are refused by both save and load.
  EXPECT_FALSE(in.state()->save(in.plugin, nullptr));
  EXPECT_FALSE(in.state()->load(in.plugin, nullptr));
}

// Random bytes of any length: no crash, and every value finite and in range afterwards.
TEST_F(StateTest, RandomBytesNeverBreakTheParameters) {
  FakeHost host;
  Instance in(host);
  std::mt19937_64 rng(7);
  for (int round = 0; round < 3; ++round) {
    // Megabyte chunks in random piece sizes exercise long reads; only the absence of a crash is
    // required.
    std::vector<unsigned char> bytes(1 << 20);
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
    loadState(in, bytes, 1 + rng() % 4096);
  }
  for (int round = 0; round < 300; ++round) {
    // Short random chunks of under 100 bytes reach the short-chunk and non-finite paths;
    // afterwards every host value must be finite and within 0..1.
    std::vector<unsigned char> bytes(rng() % 100);
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
    loadState(in, bytes, 1 + rng() % 17);
    for (clap_id id = 0; id < 10; ++id) {
      const double v = in.hostValue(id);
      EXPECT_TRUE(std::isfinite(v) && v >= 0.0 && v <= 1.0) << id << " " << v;
    }
  }
}

}  // namespace
}  // namespace tovik::test
