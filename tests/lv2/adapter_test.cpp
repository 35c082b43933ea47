// The LV2 adapter over the CLAP plug-in, driven as an LV2 host drives it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <lv2/state/state.h>

#include "counting_new.h"
#include "lv2_test_host.h"

namespace tovik::lv2::test {
namespace {

using Signal = std::vector<std::vector<float>>;

void drive(TestInstance& t) {
  t.control[kDrive] = 18.0f;
  t.control[kWarmth] = 70.0f;
  t.control[kBite] = 45.0f;
  t.control[kColor] = 25.0f;
  t.control[kBassProtect] = 40.0f;
  t.control[kQuality] = 1.0f;
}

class Variants : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(StereoAndMono, Variants, ::testing::Values(kStereoUri, kMonoUri));

TEST(Lv2Adapter, BothPluginsAreExportedAndNothingElse) {
  TestInstance stereo(kStereoUri, 0);
  TestInstance mono(kMonoUri, 0);
  EXPECT_TRUE(stereo.ok());
  EXPECT_TRUE(mono.ok());
  EXPECT_FALSE(TestInstance("urn:org.velmora:tovik:surround", 0).ok());
}

TEST_P(Variants, LatencyPortReadsTheLatencyFromTheFirstRun) {
  TestInstance t(GetParam(), 512);
  ASSERT_TRUE(t.ok());
  t.control[kLatencyPort] = -1.0f;
  t.process(testSignal(t.channels(), 1), 1);
  EXPECT_EQ(t.control[kLatencyPort], 24.0f);
}

// The plug-in reads its whole input before it writes: a host may hand one buffer for both.
TEST_P(Variants, InPlaceBuffersGiveWhatSeparateOnesGive) {
  TestInstance separate(GetParam(), 512);
  TestInstance inPlace(GetParam(), 512);
  drive(separate);
  drive(inPlace);
  const Signal input = testSignal(separate.channels(), 9000);
  const Signal a = separate.process(input, 512);
  const Signal b = inPlace.process(input, 512, true);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, input);
}

// A host without block-length options may run any length; a run longer than the plug-in was
// activated for goes in pieces, and gives what runs of the piece length give.
TEST_P(Variants, LongRunsAreCutIntoPiecesOfTheMaximumBlock) {
  TestInstance limited(GetParam(), 256);
  TestInstance pieces(GetParam(), 0);
  drive(limited);
  drive(pieces);
  const Signal input = testSignal(limited.channels(), 3000);
  EXPECT_EQ(limited.process(input, 3000), pieces.process(input, 256));
}

TEST_P(Variants, ControlChangesTakeEffectAtTheNextRun) {
  TestInstance still(GetParam(), 512);
  TestInstance moved(GetParam(), 512);
  const Signal input = testSignal(still.channels(), 1024);
  EXPECT_EQ(still.process(input, 512), moved.process(input, 512));
  moved.control[kOutput] = -12.0f;
  const Signal a = still.process(input, 512);
  const Signal b = moved.process(input, 512);
  for (std::uint32_t c = 0; c < still.channels(); ++c) EXPECT_NE(a[c], b[c]);
}

TEST_P(Variants, ControlChangesWaitThroughAnEmptyRun) {
  TestInstance direct(GetParam(), 512);
  TestInstance afterEmpty(GetParam(), 512);
  drive(direct);
  drive(afterEmpty);
  afterEmpty.descriptor().run(afterEmpty.handle(), 0);
  const Signal input = testSignal(direct.channels(), 1024);
  EXPECT_EQ(direct.process(input, 512), afterEmpty.process(input, 512));
}

TEST(Lv2Adapter, DeltaPortHoldsTheAudition) {
  TestInstance plain(kStereoUri, 512);
  TestInstance held(kStereoUri, 512);
  drive(plain);
  drive(held);
  held.control[kDeltaPort] = 1.0f;
  const Signal input = testSignal(2, 48000);
  const Signal a = plain.process(input, 512);
  const Signal b = held.process(input, 512);
  // Held, the output is the processed signal less the dry one aligned by the latency.
  double worst = 0.0;
  for (std::size_t i = 24000; i < 48000; ++i)
    worst = std::max(worst, std::abs(double(a[0][i]) - double(input[0][i - 24]) - double(b[0][i])));
  EXPECT_LT(worst, 1e-5);
}

// LV2 state: a store and a retrieve of one map, as a host's session file would keep them.
struct StateStore {
  std::map<uint32_t, std::vector<std::uint8_t>> values;
  std::map<uint32_t, uint32_t> types;

  static LV2_State_Status store(LV2_State_Handle h, uint32_t key, const void* value, size_t size,
                                uint32_t type, uint32_t) {
    auto* s = static_cast<StateStore*>(h);
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    s->values[key].assign(bytes, bytes + size);
    s->types[key] = type;
    return LV2_STATE_SUCCESS;
  }
  static const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                              uint32_t* flags) {
    auto* s = static_cast<StateStore*>(h);
    auto it = s->values.find(key);
    if (it == s->values.end()) return nullptr;
    *size = it->second.size();
    *type = s->types[key];
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return it->second.data();
  }
};

const LV2_State_Interface& stateOf(const TestInstance& t) {
  return *static_cast<const LV2_State_Interface*>(
      t.descriptor().extension_data(LV2_STATE__interface));
}

TEST_P(Variants, StateSavedByOneInstanceRestoresAnotherExactly) {
  TestInstance source(GetParam(), 512);
  drive(source);
  const Signal input = testSignal(source.channels(), 4096);
  source.process(input, 512);
  StateStore store;
  ASSERT_EQ(stateOf(source).save(source.handle(), StateStore::store, &store, 0, nullptr),
            LV2_STATE_SUCCESS);
  ASSERT_EQ(store.values.size(), 1u);
  EXPECT_EQ(store.values.begin()->second.size(), 80u);  // Tovik's ten doubles

  // A host restores the ports it saved and then the state, before the first run.
  TestInstance copy(GetParam(), 512);
  drive(copy);
  ASSERT_EQ(stateOf(copy).restore(copy.handle(), StateStore::retrieve, &store, 0, nullptr),
            LV2_STATE_SUCCESS);
  StateStore again;
  stateOf(copy).save(copy.handle(), StateStore::store, &again, 0, nullptr);
  EXPECT_EQ(again.values, store.values);

  // Ports left alone do not override a state restored into a running instance.
  TestInstance running(GetParam(), 512);
  running.process(input, 512);
  ASSERT_EQ(stateOf(running).restore(running.handle(), StateStore::retrieve, &store, 0, nullptr),
            LV2_STATE_SUCCESS);
  running.process(input, 512);
  StateStore after;
  stateOf(running).save(running.handle(), StateStore::store, &after, 0, nullptr);
  EXPECT_EQ(after.values, store.values);
}

TEST(Lv2Adapter, StateOfAnotherTypeIsRefused) {
  TestInstance t(kStereoUri, 512);
  StateStore store;
  store.values[t.urids().map(kStateKey)] = std::vector<std::uint8_t>(80, 0);
  store.types[t.urids().map(kStateKey)] = t.urids().map("urn:example:text");
  EXPECT_EQ(stateOf(t).restore(t.handle(), StateStore::retrieve, &store, 0, nullptr),
            LV2_STATE_ERR_BAD_TYPE);
}

TEST_P(Variants, RunAllocatesNothing) {
  TestInstance t(GetParam(), 512);
  const Signal input = testSignal(t.channels(), 512);
  std::vector<float*> in, out;
  Signal output = input;
  for (std::uint32_t c = 0; c < t.channels(); ++c) {
    t.descriptor().connect_port(t.handle(), audioInputPort(c), const_cast<float*>(input[c].data()));
    t.descriptor().connect_port(t.handle(), audioOutputPort(t.channels(), c), output[c].data());
  }
  // The first run settles the settings and starts processing: counted too.
  drive(t);
  const long before = allocationCount();
  t.descriptor().run(t.handle(), 512);
  for (int i = 0; i < 50; ++i) {
    drive(t);
    t.control[kOutput] = static_cast<float>(-i * 0.1);
    t.control[kDeltaPort] = static_cast<float>(i % 2);
    t.descriptor().run(t.handle(), 512);
  }
  EXPECT_EQ(allocationCount(), before);
}

}  // namespace
}  // namespace tovik::lv2::test
