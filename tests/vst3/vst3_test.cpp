// Tovik.vst3 in our own VST3 host: what a host sees of it, its sound against `tovik render`
// through Tovik.clap, its state, and the calls a careless host makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "formats/vst3/text16.h"
#include "host/cli/demo_signal.h"
#include "host/lib/plugin_instance.h"
#include "renders.h"
#include "tovik_version.h"

namespace tovik::vst3test {
namespace {

// A function-local static, so the bundle is loaded once and shared by every test until the program
// exits.
const Module& module() {
  static const Module m(TOVIK_VST3_BUNDLE);
  return m;
}

// The CLAP module is also loaded once and used as the reference for every comparison.
const host::PluginModule& clapModule() {
  static const host::PluginModule m(TOVIK_CLAP_PATH);
  return m;
}

// Two seconds of the demo signal: stereo, 48 kHz.
const cli::AudioData& clip() {
  static const cli::AudioData data = [] {
    cli::AudioData d = cli::synthesizeDemoSignal(48000);
    // 96000 frames at 48 kHz is two seconds; min leaves a shorter demo signal as it is.
    for (auto& c : d.channels) c.resize(std::min<std::size_t>(c.size(), 96000));
    return d;
  }();
  return data;
}

// Reads a fixed-size UTF-16 field of the given length into a std::string.
std::string text16(const int16_t* text, std::size_t size) { return vst3::fromUtf16(text, size); }

// The factory ------------------------------------------------------------------------------

TEST(Vst3Factory, NamesBothClassesWithTheFixedIds) {
  v3_plugin_factory** f = module().factory();
  v3_factory_info info{};
  ASSERT_EQ(v3_cpp_obj(f)->get_factory_info(f, &info), V3_OK);
  EXPECT_STREQ(info.vendor, "Velmora");
  // Exactly two classes: the audio component and its controller.
  ASSERT_EQ(v3_cpp_obj(f)->num_classes(f), 2);

  // Projects store these: they must never change.
  const v3_tuid component = {0xc3, 0x84, 0xca, 0xff, 0xe6, 0x76, 0x0c, 0xcd,
                             0x6b, 0x76, 0x58, 0x4b, 0x9c, 0x70, 0x09, 0x87};
  const v3_tuid controller = {0xaf, 0x98, 0x02, 0x40, 0x9e, 0x68, 0x7e, 0x80,
                              0xba, 0x6e, 0x43, 0x6f, 0x83, 0x4e, 0x49, 0x34};
  // The newer factory interfaces come from query_interface; their references are released at the
  // end of the loop checks.
  auto* f2 = module().factoryAs<v3_plugin_factory_2>(v3_plugin_factory_2_iid);
  auto* f3 = module().factoryAs<v3_plugin_factory_3>(v3_plugin_factory_3_iid);
  ASSERT_NE(f2, nullptr);
  ASSERT_NE(f3, nullptr);
  const struct {
    const uint8_t* id;
    const char* category;
  } expected[] = {{component, "Audio Module Class"}, {controller, "Component Controller Class"}};
  // Class index i is checked against expected[i]: index 0 is the component and index 1 is the
  // controller.
  for (int i = 0; i < 2; ++i) {
    v3_class_info_2 c2{};
    ASSERT_EQ(v3_cpp_obj(f2)->get_class_info_2(f2, i, &c2), V3_OK);
    EXPECT_EQ(std::memcmp(c2.class_id, expected[i].id, 16), 0) << i;
    EXPECT_STREQ(c2.category, expected[i].category);
    EXPECT_STREQ(c2.name, "Tovik");
    EXPECT_STREQ(c2.sub_categories, "Fx|Distortion");
    EXPECT_STREQ(c2.vendor, "Velmora");
    EXPECT_STREQ(c2.version, kVersionText);
    v3_class_info_3 c3{};
    // The UTF-16 class info has to agree with the 8-bit strings checked above.
    ASSERT_EQ(v3_cpp_obj(f3)->get_class_info_utf16(f3, i, &c3), V3_OK);
    EXPECT_EQ(text16(c3.name, 64), "Tovik");
    EXPECT_EQ(text16(c3.version, 64), kVersionText);
  }
  v3_class_info_2 none{};
  // Index 2 is one past the class count, so it has to be refused.
  EXPECT_NE(v3_cpp_obj(f2)->get_class_info_2(f2, 2, &none), V3_OK);
  v3_cpp_obj_unref(f2);
  v3_cpp_obj_unref(f3);

  // An unknown class or interface gives nothing, and leaks nothing (ASan).
  void* object = reinterpret_cast<void*>(1);
  // An id that is neither class id; the interface id is valid, so only the class lookup can fail.
  v3_tuid unknown = {1, 2, 3};
  v3_tuid componentIid = V3_ID_COPY(v3_component_iid);
  v3_tuid componentId = V3_ID_COPY(component);
  // object starts as a non-null sentinel, so the next check proves that the factory cleared it on
  // refusal.
  EXPECT_NE(v3_cpp_obj(f)->create_instance(f, unknown, componentIid, &object), V3_OK);
  EXPECT_EQ(object, nullptr);
  // The class is valid this time but the interface is not; object must be cleared again.
  EXPECT_NE(v3_cpp_obj(f)->create_instance(f, componentId, unknown, &object), V3_OK);
  EXPECT_EQ(object, nullptr);
}

// Buses ------------------------------------------------------------------------------------

TEST(Vst3Buses, StereoOrMonoEachWayAndNothingElse) {
  // A plain Plugin is enough here: bus queries need no start.
  Plugin p(module());
  EXPECT_EQ(p.comp()->get_bus_count(p.component(), V3_AUDIO, V3_INPUT), 1);
  EXPECT_EQ(p.comp()->get_bus_count(p.component(), V3_AUDIO, V3_OUTPUT), 1);
  EXPECT_EQ(p.comp()->get_bus_count(p.component(), V3_EVENT, V3_INPUT), 0);
  v3_bus_info bus{};
  ASSERT_EQ(p.comp()->get_bus_info(p.component(), V3_AUDIO, V3_OUTPUT, 0, &bus), V3_OK);
  EXPECT_EQ(bus.channel_count, 2);
  EXPECT_EQ(bus.bus_type, V3_MAIN);
  EXPECT_EQ(text16(bus.bus_name, 128), "Output");
  // There is only one output bus, so index 1 is refused.
  EXPECT_NE(p.comp()->get_bus_info(p.component(), V3_AUDIO, V3_OUTPUT, 1, &bus), V3_OK);

  v3_speaker_arrangement mono = V3_SPEAKER_M, stereo = V3_SPEAKER_L | V3_SPEAKER_R;
  const v3_speaker_arrangement surround = stereo | V3_SPEAKER_C | V3_SPEAKER_LFE | V3_SPEAKER_LS | V3_SPEAKER_RS;
  // Each case gives the arrangements offered and the channel count the input bus should report
  // afterwards, whether or not the call was accepted.
  struct Case {
    std::vector<v3_speaker_arrangement> in, out;
    bool accepted;
    int32_t channels;  // the buses' channels afterwards
  } cases[] = {
      {{mono}, {mono}, true, 1},           {{stereo}, {stereo}, true, 2},
      {{stereo}, {mono}, false, 2},        {{mono}, {stereo}, false, 2},
      {{surround}, {surround}, false, 2},  {{0}, {0}, false, 2},
      {{stereo, stereo}, {stereo}, false, 2}, {{}, {stereo}, false, 2},
      {{V3_SPEAKER_L}, {V3_SPEAKER_L}, false, 2},
  };
  // The cases run in order on one instance, so a refused case is judged against the last accepted
  // arrangement; for example, stereo-in/mono-out after the accepted stereo pair still reports 2.
  for (const Case& c : cases) {
    std::vector<v3_speaker_arrangement> in = c.in, out = c.out;
    // An empty input list is passed as a null pointer with a count of 0.
    const v3_result r = p.proc()->set_bus_arrangements(p.processor(), in.empty() ? nullptr : in.data(),
                                                       static_cast<int32_t>(in.size()), out.data(),
                                                       static_cast<int32_t>(out.size()));
    EXPECT_EQ(r == V3_OK, c.accepted) << in.size() << " " << (in.empty() ? 0 : in[0]);
    ASSERT_EQ(p.comp()->get_bus_info(p.component(), V3_AUDIO, V3_INPUT, 0, &bus), V3_OK);
    EXPECT_EQ(bus.channel_count, c.channels);
    v3_speaker_arrangement now = 0;
    ASSERT_EQ(p.proc()->get_bus_arrangement(p.processor(), V3_OUTPUT, 0, &now), V3_OK);
    // The output arrangement follows the input's channel count, so the buses always match.
    EXPECT_EQ(now, c.channels == 1 ? mono : stereo);
    // A refused call leaves the last accepted arrangement: set stereo again for the next.
    if (c.accepted && c.channels == 1) p.proc()->set_bus_arrangements(p.processor(), &mono, 1, &mono, 1);
  }
  // Null arrays with a count of 1 are refused with V3_FALSE in particular.
  EXPECT_EQ(p.proc()->set_bus_arrangements(p.processor(), nullptr, 1, nullptr, 1), V3_FALSE);
  EXPECT_EQ(p.proc()->can_process_sample_size(p.processor(), V3_SAMPLE_32), V3_OK);
  EXPECT_EQ(p.proc()->can_process_sample_size(p.processor(), V3_SAMPLE_64), V3_OK);
  // 7 is neither symbolic sample size, so it is refused.
  EXPECT_NE(p.proc()->can_process_sample_size(p.processor(), 7), V3_OK);
}

// Parameters -------------------------------------------------------------------------------

TEST(Vst3Params, TheTenWithRangesStepsUnitsAndBypass) {
  Plugin p(module());
  struct Expected {
    const char* title;
    const char* units;
    int32_t steps;
    double defaultNormalised;
    bool bypass;
  } expected[] = {
      {"Drive", "dB", 0, 0.0, false},   {"Warmth", "%", 0, 0.0, false},   {"Bite", "%", 0, 0.0, false},
      {"Color", "", 0, 0.5, false},     {"Bass Protect", "%", 0, 0.0, false}, {"Mix", "%", 0, 1.0, false},
      {"Output", "dB", 0, 24.0 / 36.0, false}, {"Auto", "", 1, 0.0, false}, {"Active", "", 1, 0.0, true},
      {"Quality", "", 1, 0.0, false},
  };
  // Exactly ten parameters; indices 10 and -1 at the end of the test fall outside them.
  ASSERT_EQ(p.ctrl()->get_parameter_count(p.controller()), 10);
  for (int32_t i = 0; i < 10; ++i) {
    v3_param_info info{};
    ASSERT_EQ(p.ctrl()->get_parameter_info(p.controller(), i, &info), V3_OK);
    const Expected& e = expected[i];
    // Parameter ids equal their list index, 0 to 9 in order.
    EXPECT_EQ(info.param_id, static_cast<uint32_t>(i));
    EXPECT_EQ(text16(info.title, 128), e.title);
    EXPECT_EQ(text16(info.units, 128), e.units) << e.title;
    EXPECT_EQ(info.step_count, e.steps) << e.title;
    EXPECT_NEAR(info.default_normalised_value, e.defaultNormalised, 1e-12) << e.title;
    // Only Active carries the bypass flag.
    EXPECT_EQ((info.flags & V3_PARAM_IS_BYPASS) != 0, e.bypass) << e.title;
    EXPECT_TRUE(info.flags & V3_PARAM_CAN_AUTOMATE) << e.title;
    // On a fresh instance the controller's current value equals the reported default.
    EXPECT_NEAR(p.ctrl()->get_parameter_normalised(p.controller(), info.param_id), e.defaultNormalised, 1e-12);
  }
  v3_param_info info{};
  EXPECT_NE(p.ctrl()->get_parameter_info(p.controller(), 10, &info), V3_OK);
  EXPECT_NE(p.ctrl()->get_parameter_info(p.controller(), -1, &info), V3_OK);
}

TEST(Vst3Params, ToviksOwnTextsBothWays) {
  Plugin p(module());
  struct Case {
    const char* name;
    double normalised;
    const char* text;
  } cases[] = {
      {"Drive", 0.5, "12.00 dB"}, {"Color", 0.0, "-100.0"}, {"Mix", 0.25, "25.0 %"},
      {"Quality", 1.0, "High"},   {"Quality", 0.0, "Standard"}, {"Auto", 1.0, "on"},
      // The host's bypass: on (1) is Tovik's ACTIVE off.
      {"Active", 1.0, "off"},     {"Active", 0.0, "on"},
  };
  // Each case runs both ways: value to text must give c.text, and c.text must read back to exactly
  // the same value.
  for (const Case& c : cases) {
    const uint32_t id = p.paramId(c.name);
    v3_str_128 text{};
    ASSERT_EQ(p.ctrl()->get_parameter_string_for_value(p.controller(), id, c.normalised, text), V3_OK);
    EXPECT_EQ(text16(text, 128), c.text) << c.name;
    EXPECT_DOUBLE_EQ(p.normalisedFromText(c.name, c.text), c.normalised) << c.name;
  }
  // A bare number is read in the parameter's unit: Drive spans 0 to 24 dB, so 6 gives 6 / 24 =
  // 0.25, matching 12 dB at 0.5 above.
  EXPECT_DOUBLE_EQ(p.normalisedFromText("Drive", "6"), 0.25);
  v3_str_128 text{};
  // 99 is not a parameter id.
  EXPECT_NE(p.ctrl()->get_parameter_string_for_value(p.controller(), 99, 0.5, text), V3_OK);
}

TEST(Vst3Params, HostValuesWhileInactiveReachThePlugin) {
  Plugin p(module());
  const uint32_t drive = p.paramId("Drive"), active = p.paramId("Active");
  // 0.75 of Drive's 24 dB range is 18 dB, the value read back from the state below.
  ASSERT_EQ(p.ctrl()->set_parameter_normalised(p.controller(), drive, 0.75), V3_OK);
  ASSERT_EQ(p.ctrl()->set_parameter_normalised(p.controller(), active, 1.0), V3_OK);  // bypass on
  EXPECT_DOUBLE_EQ(p.ctrl()->get_parameter_normalised(p.controller(), drive), 0.75);
  EXPECT_DOUBLE_EQ(p.ctrl()->get_parameter_normalised(p.controller(), active), 1.0);
  // The component's state is the plug-in's: Drive 18 dB and ACTIVE 0 in it.
  const std::vector<uint8_t> state = p.state();
  // 80 bytes is ten doubles of 8 bytes, stored in parameter-id order.
  ASSERT_EQ(state.size(), 80u);
  double values[10];
  // Read in host byte order: values[0] is Drive (id 0) and values[8] is Active (id 8).
  std::memcpy(values, state.data(), sizeof values);
  EXPECT_DOUBLE_EQ(values[0], 18.0);
  EXPECT_DOUBLE_EQ(values[8], 0.0);
}

// Latency and tail --------------------------------------------------------------------------

TEST(Vst3Latency, TwentyFourAtAnyTimeAndNeverAnnouncedUnchanged) {
  Plugin p(module());
  // The latency is asked for before any setup, and again after each start.
  EXPECT_EQ(p.proc()->get_latency_samples(p.processor()), 24u);
  ASSERT_EQ(p.start(48000, 512, 2), V3_OK);
  EXPECT_EQ(p.proc()->get_latency_samples(p.processor()), 24u);
  p.stop();
  // A different rate, block size and channel count still leave the latency at 24.
  ASSERT_EQ(p.start(44100, 64, 1), V3_OK);
  EXPECT_EQ(p.proc()->get_latency_samples(p.processor()), 24u);
  p.stop();
  // The handler records every call made by the controller during both runs; none may be a restart
  // with the latency flag.
  for (const HandlerCall& call : p.handler().calls)
    EXPECT_FALSE(call.kind == HandlerCall::kRestart && (call.id & V3_RESTART_LATENCY_CHANGED));
}

// Sound: bit for bit what `tovik render` makes through Tovik.clap ----------------------------

struct SoundCase {
  // Used as the instantiated test's name suffix.
  const char* label;
  RenderCase render;
};

// Parameterised over kSoundCases; each case renders through both modules.
class Vst3Sound : public testing::TestWithParam<SoundCase> {};

TEST_P(Vst3Sound, EqualsTovikRenderBitForBit) {
  const RenderCase& c = GetParam().render;
  // A copy, so quantising for the 32-bit case leaves the shared clip intact.
  cli::AudioData input = clip();
  // Both renders get the same float-rounded input, so only the processing can differ.
  if (c.samples32)
    for (auto& ch : input.channels)
      for (double& x : ch) x = static_cast<float>(x);
  const cli::AudioData vst3 = renderVst3(module(), input, c);
  const cli::AudioData clap = renderClap(clapModule(), input, c);
  ASSERT_EQ(vst3.channels.size(), clap.channels.size());
  for (std::size_t ch = 0; ch < clap.channels.size(); ++ch) {
    ASSERT_EQ(vst3.channels[ch].size(), clap.channels[ch].size());
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < clap.channels[ch].size(); ++i) {
      // The CLAP output is rounded to float for the 32-bit cases, since the 32-bit VST3 path can
      // only give float values.
      const double want = c.samples32 ? static_cast<float>(clap.channels[ch][i]) : clap.channels[ch][i];
      // memcmp compares bit patterns, so -0.0 against 0.0 counts as a difference; the
      // post-increment records first only for the first mismatch.
      if (std::memcmp(&vst3.channels[ch][i], &want, sizeof want) != 0 && differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "channel " << ch << ", first at frame " << first;
  }
}

// Builds a RenderCase with the usual defaults: 512-frame blocks, separate buffers, 64-bit.
RenderCase rc(std::vector<cli::ParamAssignment> sets, std::vector<cli::TimedAssignment> ats = {},
              uint32_t block = 512, bool inPlace = false, bool samples32 = false) {
  return RenderCase{std::move(sets), std::move(ats), block, inPlace, samples32};
}

// Frame positions in the automation cases decide where changes land: in automation_300, 24000 = 80
// × 300 and 48000 = 160 × 300 fall on block starts, while 24100 = 47 × 512 + 36 lands 36 frames
// into a 512-frame block.
const SoundCase kSoundCases[] = {
    {"defaults", rc({})},
    {"everything_high", rc({{"drive", "12"}, {"warmth", "60"}, {"bite", "40"}, {"color", "30"},
                            {"bass-protect", "50"}, {"quality", "High"}})},
    {"standard", rc({{"drive", "12"}, {"warmth", "60"}, {"bite", "40"}, {"quality", "Standard"}})},
    {"maximum", rc({{"drive", "24"}, {"warmth", "100"}, {"bite", "100"}, {"color", "100"}, {"auto", "on"}})},
    // Changes at block starts (300-frame blocks) and inside the host's blocks, the bypass among them.
    {"automation_300", rc({{"quality", "High"}}, {{24000, {"drive", "18"}}, {48000, {"warmth", "0"}}}, 300)},
    {"automation_inside_blocks",
     rc({{"warmth", "50"}},
        {{24100, {"drive", "18"}}, {24100, {"mix", "40"}}, {48007, {"active", "off"}}, {70001, {"active", "on"}}})},
    {"in_place", rc({{"drive", "9"}, {"bite", "70"}}, {{30011, {"quality", "High"}}}, 256, true)},
    {"samples_32", rc({{"drive", "6"}, {"color", "-40"}}, {{5000, {"drive", "20"}}}, 480, false, true)},
    {"samples_32_in_place", rc({{"drive", "6"}}, {}, 512, true, true)},
};

// Each instance is named after its label, such as
// Settings/Vst3Sound.EqualsTovikRenderBitForBit/defaults.
INSTANTIATE_TEST_SUITE_P(Settings, Vst3Sound, testing::ValuesIn(kSoundCases),
                         [](const testing::TestParamInfo<SoundCase>& info) { return info.param.label; });

TEST(Vst3Sound, MonoEqualsTovikRender) {
  cli::AudioData mono = clip();
  // resize(1) keeps only the first channel.
  mono.channels.resize(1);
  const RenderCase c = rc({{"drive", "15"}, {"warmth", "30"}}, {{12345, {"bite", "80"}}});
  // Whole channel vectors are compared with operator==, so here -0.0 and 0.0 count as equal,
  // unlike the bit comparison above.
  EXPECT_EQ(renderVst3(module(), mono, c).channels, renderClap(clapModule(), mono, c).channels);
}

// State -------------------------------------------------------------------------------------

TEST(Vst3State, IsTheClapStateAndRestoresTheSameSound) {
  const RenderCase c = rc({{"drive", "9"}, {"warmth", "70"}, {"color", "-40"}, {"quality", "High"}, {"auto", "on"}});
  std::vector<uint8_t> vst3State, clapState;
  // The state pointer is filled by the render after it has processed the clip.
  const cli::AudioData first = renderVst3(module(), clip(), c, &vst3State);
  renderClap(clapModule(), clip(), c, &clapState);
  // Ten doubles, as in the inactive-values test.
  ASSERT_EQ(vst3State.size(), 80u);
  EXPECT_EQ(vst3State, clapState);

  // A fresh instance given that state (component, then controller, as hosts do) sounds the same.
  Plugin p(module());
  // The stream is reference counted and starts at offset 0.
  auto* stream = new MemoryStream(clapState);
  ASSERT_EQ(p.comp()->set_state(p.component(), stream->stream()), V3_OK);
  // set_state has read the stream to its end, so it is rewound for the controller to read the same
  // bytes.
  stream->at_ = 0;
  EXPECT_EQ(p.ctrl()->set_component_state(p.controller(), stream->stream()), V3_OK);
  stream->unref();
  // Drive was set to 9 dB in a 24 dB range: 9 / 24.
  EXPECT_DOUBLE_EQ(p.ctrl()->get_parameter_normalised(p.controller(), p.paramId("Drive")), 9.0 / 24.0);
  // Quality's High reads as 1.0, as in the text cases.
  EXPECT_DOUBLE_EQ(p.ctrl()->get_parameter_normalised(p.controller(), p.paramId("Quality")), 1.0);
  // Reading the state back gives the bytes that were restored.
  EXPECT_EQ(p.state(), clapState);
  // Passes if any recorded restart call carries the parameter-values flag.
  bool valuesAnnounced = false;
  for (const HandlerCall& call : p.handler().calls)
    valuesAnnounced = valuesAnnounced || (call.kind == HandlerCall::kRestart && (call.id & V3_RESTART_PARAM_VALUES_CHANGED));
  EXPECT_TRUE(valuesAnnounced);
}

TEST(Vst3State, ForeignSizesAndBrokenStreamsAreRefusedAndChangeNothing) {
  Plugin p(module());
  // Drive at 0.5 gives a state that differs from the defaults, so an accidental overwrite would
  // show.
  ASSERT_EQ(p.ctrl()->set_parameter_normalised(p.controller(), p.paramId("Drive"), 0.5), V3_OK);
  const std::vector<uint8_t> before = p.state();
  std::vector<uint8_t> longer(before);
  longer.push_back(0);
  std::vector<uint8_t> nan(before);
  const double notANumber = std::nan("");
  // Byte offset 8 is the second double, the value with parameter id 1.
  std::memcpy(nan.data() + 8, &notANumber, 8);
  const std::vector<std::vector<uint8_t>> refused = {
      {}, std::vector<uint8_t>(before.begin(), before.end() - 1), longer, std::vector<uint8_t>(1 << 20, 0x41), nan};
  for (const auto& bytes : refused) {
    auto* stream = new MemoryStream(bytes);
    EXPECT_NE(p.comp()->set_state(p.component(), stream->stream()), V3_OK) << bytes.size();
    stream->unref();
  }
  auto* failing = new MemoryStream(before);
  // The stream has the right bytes, but every read fails.
  failing->failReads = true;
  EXPECT_NE(p.comp()->set_state(p.component(), failing->stream()), V3_OK);
  failing->unref();
  EXPECT_NE(p.comp()->set_state(p.component(), nullptr), V3_OK);
  // After every refusal the state still has the bytes it had before.
  EXPECT_EQ(p.state(), before);
}

// Hostile and out-of-order calls ------------------------------------------------------------

TEST(Vst3Hostile, ProcessingBeforeActivationOrWithBadBuffersIsRefused) {
  Plugin p(module());
  std::vector<double> l(64, 0.5), r(64, 0.5), ol(64, 7.0), orr(64, 7.0);
  // Before start, process is refused and must not write the output.
  EXPECT_NE(p.process({l.data(), r.data()}, {ol.data(), orr.data()}, 64), V3_OK);
  EXPECT_EQ(ol[0], 7.0);  // untouched

  // Each bad setup breaks one field: a NaN rate, sample size 3, then a maximum block of 0.
  v3_process_setup bad{V3_REALTIME, V3_SAMPLE_64, 512, std::nan("")};
  EXPECT_NE(p.proc()->setup_processing(p.processor(), &bad), V3_OK);
  bad = {V3_REALTIME, 3, 512, 48000};
  EXPECT_NE(p.proc()->setup_processing(p.processor(), &bad), V3_OK);
  bad = {V3_REALTIME, V3_SAMPLE_64, 0, 48000};
  EXPECT_NE(p.proc()->setup_processing(p.processor(), &bad), V3_OK);
  EXPECT_NE(p.proc()->setup_processing(p.processor(), nullptr), V3_OK);
  // No setup has been accepted yet, so activation is refused, and so is turning processing on.
  EXPECT_NE(p.comp()->set_active(p.component(), true), V3_OK);  // never set up
  EXPECT_NE(p.proc()->set_processing(p.processor(), true), V3_OK);

  // A maximum block of 64 is what the 65-frame call below exceeds.
  ASSERT_EQ(p.start(48000, 64, 2), V3_OK);
  // bad still holds the zero-maximum-block setup, but here it fails because the component is
  // active.
  EXPECT_NE(p.proc()->setup_processing(p.processor(), &bad), V3_OK);  // not while active
  EXPECT_NE(p.process({l.data()}, {ol.data()}, 64), V3_OK);  // one channel on a stereo bus
  // A null channel pointer in the output bus.
  EXPECT_NE(p.process({l.data(), r.data()}, {ol.data(), nullptr}, 64), V3_OK);
  EXPECT_NE(p.process({l.data(), r.data()}, {ol.data(), orr.data()}, 65), V3_OK);  // beyond the setup
  // A negative frame count.
  EXPECT_NE(p.process({l.data(), r.data()}, {ol.data(), orr.data()}, -1), V3_OK);
  EXPECT_NE(p.proc()->process(p.processor(), nullptr), V3_OK);
  // None of the refused calls above wrote any output.
  EXPECT_EQ(ol[0], 7.0);
  v3_speaker_arrangement mono = V3_SPEAKER_M;
  EXPECT_NE(p.proc()->set_bus_arrangements(p.processor(), &mono, 1, &mono, 1), V3_OK);  // not while active

  // Changes with nonsense offsets, unknown ids and non-finite values land safely.
  auto* changes = new ParamChanges();
  // Drive at offset -50, before the block starts.
  changes->add(p.paramId("Drive"), -50, 0.5);
  // Warmth at offset 2^30, far past the 64 frames.
  changes->add(p.paramId("Warmth"), 1 << 30, 0.25);
  // An id that is not a parameter.
  changes->add(999, 3, 1.0);
  // A NaN value for Bite.
  changes->add(p.paramId("Bite"), 10, std::nan(""));
  EXPECT_EQ(p.process({l.data(), r.data()}, {ol.data(), orr.data()}, 64, changes), V3_OK);
  // Zero frames and no buses: the call succeeds and still applies the changes.
  EXPECT_EQ(p.process({}, {}, 0, changes), V3_OK);  // no audio: the changes still apply
  changes->unref();
  p.stop();
  // After stop, the controller reports the values the changes carried, despite their offsets.
  EXPECT_DOUBLE_EQ(p.ctrl()->get_parameter_normalised(p.controller(), p.paramId("Drive")), 0.5);
  EXPECT_DOUBLE_EQ(p.ctrl()->get_parameter_normalised(p.controller(), p.paramId("Warmth")), 0.25);
  // The NaN for Bite left no non-finite sample in the output.
  EXPECT_TRUE(std::isfinite(ol[63]));
}

TEST(Vst3Hostile, ForgedMessagesAndDoubleCallsAreRefused) {
  Plugin p(module());
  v3_connection_point** point = nullptr;
  // The controller's own connection point, queried with a reference that is released below.
  ASSERT_EQ(v3_cpp_obj_query_interface(p.controller(), v3_connection_point_iid, &point), V3_OK);
  auto* message = new Message();
  // The message id is set and a key is given that names no live instance, so notify must refuse
  // it.
  message->id = "Tovik.instance";
  message->attributes->ints["key"] = 0x1234;  // no instance of ours
  EXPECT_NE(v3_cpp_obj(point)->notify(point, message->message()), V3_OK);
  // The same message without any key.
  message->attributes->ints.clear();
  EXPECT_NE(v3_cpp_obj(point)->notify(point, message->message()), V3_OK);
  message->unref();
  // A null message and a null connect target are both refused.
  EXPECT_NE(v3_cpp_obj(point)->notify(point, nullptr), V3_OK);
  EXPECT_NE(v3_cpp_obj(point)->connect(point, nullptr), V3_OK);
  v3_cpp_obj_unref(point);
  // The component was initialised in the Plugin constructor, so a second initialise is refused.
  EXPECT_NE(v3_cpp_obj_initialize(p.component(), nullptr), V3_OK);  // initialised already
  // The plug-in still answers from the component's instance.
  EXPECT_EQ(p.ctrl()->get_parameter_count(p.controller()), 10);
}

TEST(Vst3Hostile, AControllerNeverConnectedStillAnswers) {
  // connect false: the two connection points are never linked.
  Plugin p(module(), false);
  EXPECT_EQ(p.ctrl()->get_parameter_count(p.controller()), 10);
  // A bare number again: 12 of Drive's 24 dB is 0.5.
  EXPECT_DOUBLE_EQ(p.normalisedFromText("Drive", "12"), 0.5);
}

}  // namespace
}  // namespace tovik::vst3test
