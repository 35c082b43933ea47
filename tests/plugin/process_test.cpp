// Audio and parameter traffic through process and flush.
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "framework/plugin_binding.h"
#include "plugin_test.h"

namespace tovik::test {
namespace {

using ProcessTest = PluginTest;

constexpr double kRate = 48000.0;
// Color's plain value for host 0.75 is 50.
constexpr clap_id kColorId = 3;

// Relies on plugin_data pointing to a PluginBinding, which lets tests call its editor-side methods
// directly.
PluginBinding& binding(const Instance& in) {
  return *static_cast<PluginBinding*>(in.plugin->plugin_data);
}

// Each sample is drawn as a float, uniform in gain times [-1, 1], and stored in both the 32-bit
// and the 64-bit input, so either path of a block sees identical values.
void fillNoise(AudioBlock& block, std::mt19937& rng, double gain = 0.5) {
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (std::size_t c = 0; c < block.in64.size(); ++c) {
    for (std::size_t i = 0; i < block.in64[c].size(); ++i) {
      const float v = static_cast<float>(gain) * dist(rng);
      block.in32[c][i] = v;
      block.in64[c][i] = v;
    }
  }
}

// Fails on NaN, on infinity or on any nonzero subnormal; an exact zero passes even though it is
// not a normal number.
bool allFiniteAndNormal(const std::vector<double>& samples) {
  for (double v : samples)
    if (!std::isfinite(v) || (v != 0.0 && std::fpclassify(v) == FP_SUBNORMAL)) return false;
  return true;
}

// Every host value must stay finite and within 0..1, whatever was sent.
void expectParamsSane(const Instance& in) {
  for (clap_id id = 0; id < 10; ++id) {
    const double v = in.hostValue(id);
    EXPECT_TRUE(std::isfinite(v) && v >= 0.0 && v <= 1.0) << id << " " << v;
  }
}

// Identical output from both instances shows that a value event takes effect for its whole block,
// not from its time stamp onward.
TEST_F(ProcessTest, ValueEventAppliesFromTheFirstSampleOfItsBlock) {
  FakeHost host;
  Instance withEvent(host), setBefore(host);
  for (const Instance* in : {&withEvent, &setBefore})
    ASSERT_TRUE(in->plugin->activate(in->plugin, kRate, 1, 256));

  // setBefore receives the changes through flush before any audio, so its whole block runs with
  // them.
  InputEvents early;
  early.addParamValue(kColorId, 0.75);
  early.addParamValue(0, 0.5);
  setBefore.params()->flush(setBefore.plugin, early.list(), nullptr);

  InputEvents late;  // the same changes, stamped late in the block
  late.addParamValue(kColorId, 0.75, 200);
  late.addParamValue(0, 0.5, 255);
  std::mt19937 rng(1);
  AudioBlock a(2, 256), b(2, 256);
  fillNoise(a, rng);
  // Copies the input so both instances process the same noise; the events are attached to block a
  // only.
  b.in64 = a.in64;
  a.setEvents(late.list(), nullptr);
  withEvent.plugin->process(withEvent.plugin, &a.process);
  setBefore.plugin->process(setBefore.plugin, &b.process);
  EXPECT_EQ(a.out64, b.out64);
  // Plain values after the block: Color 0.75 gives 50 and Drive 0.5 gives 12 dB.
  EXPECT_EQ(binding(withEvent).param(3).value(), 50.0);
  EXPECT_EQ(binding(withEvent).param(0).value(), 12.0);
}

TEST_F(ProcessTest, WhichEventsCount) {
  FakeHost host;
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 256));
  InputEvents events;
  events.addParamValue(0, 0.25);
  events.addParamValue(0, 0.5);        // last one wins
  events.addParamValue(1, 0.9, 0, 1);  // foreign event space
  events.addParamValue(10, 0.9);       // no such parameter
  events.addParamValue(0xFFFFFFFFu, 0.9);
  events.addParamValue(2, std::nan(""));  // never a parameter value
  events.addParamValue(4, INFINITY);
  events.addParamValue(9, 0.6);  // enum: plain, constrained to 1
  events.addGesture(5, true);
  events.addGesture(5, false);
  // A param-value event whose header claims only 20 bytes, fewer than the struct its type names,
  // so its param_id and value must not be read.
  clap_event_param_value_t truncated{};
  truncated.header = {20, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  truncated.param_id = 6;
  truncated.value = 1.0;
  events.addRaw(&truncated, 20);  // too short for its type
  // A note-on event, a type that the parameter handling must skip.
  unsigned char note[40] = {};
  auto* header = reinterpret_cast<clap_event_header_t*>(note);
  *header = {sizeof note, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
  events.addRaw(note, sizeof note);
  AudioBlock block(2, 64);
  block.setEvents(events.list(), nullptr);
  in.plugin->process(in.plugin, &block.process);
  // Id 0 takes the later value, 0.5. Ids 1, 2, 4 and 6 keep their defaults because their events
  // are in a foreign space, NaN, infinite or truncated. Id 9 becomes 1 because 0.6 rounds to the
  // enum's step 1. Gestures and the note event change nothing.
  const double expected[10] = {0.5, 0, 0, 0.5, 0, 1, 2.0 / 3.0, 0, 1, 1};
  for (clap_id id = 0; id < 10; ++id) EXPECT_DOUBLE_EQ(in.hostValue(id), expected[id]) << id;
}

TEST_F(ProcessTest, EditorEditsLeaveAsGestureAndValueEventsInOrder) {
  FakeHost host;
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 256));
  PluginBinding& b = binding(in);
  // One gesture with three values and then an enum edit: each call requests its own flush, six in
  // all, while the edit of id 42 requests nothing.
  b.beginParamEdit(5);
  b.setParamFromEditor(5, 0.2);
  b.setParamFromEditor(5, 0.4);
  b.setParamFromEditor(5, 0.6);
  b.endParamEdit(5);
  b.setParamFromEditor(9, 0.7);      // enum: the host gets the plain value
  b.setParamFromEditor(42, 0.5);     // ignored
  EXPECT_EQ(host.flushRequests, 6);  // main thread, not processing: asked at once
  // Mix's plain value is 100 times its host value, so 0.6 shows as 60 at once, before any process
  // call.
  EXPECT_DOUBLE_EQ(b.param(5).value(), 60.0);

  OutputEvents out;
  AudioBlock block(2, 64);
  block.setEvents(nullptr, out.list());
  in.plugin->process(in.plugin, &block.process);
  // The queued edits leave in the order in which they were made.
  ASSERT_EQ(out.events.size(), 6u);
  const uint16_t types[] = {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                            CLAP_EVENT_PARAM_VALUE,         CLAP_EVENT_PARAM_VALUE,
                            CLAP_EVENT_PARAM_GESTURE_END,   CLAP_EVENT_PARAM_VALUE};
  // Values leave as host values; the Quality edit of 0.7 leaves as 1.0, the step it rounds to.
  const double values[] = {0, 0.2, 0.4, 0.6, 0, 1.0};
  for (std::size_t i = 0; i < 6; ++i) {
    const clap_event_header_t* h = out.header(i);
    EXPECT_EQ(h->type, types[i]) << i;
    // Every event is stamped at frame 0, in the core space, with no flags.
    EXPECT_EQ(h->time, 0u);
    EXPECT_EQ(h->space_id, CLAP_CORE_EVENT_SPACE_ID);
    EXPECT_EQ(h->flags, 0u);
    if (h->type == CLAP_EVENT_PARAM_VALUE) {
      ASSERT_EQ(h->size, sizeof(clap_event_param_value_t));
      const auto* v = reinterpret_cast<const clap_event_param_value_t*>(h);
      EXPECT_EQ(v->param_id, i == 5 ? 9u : 5u);
      EXPECT_EQ(v->cookie, nullptr);
      // Note, port, channel and key are -1, the CLAP wildcard, so the value applies to the whole
      // parameter.
      EXPECT_EQ(v->note_id, -1);
      EXPECT_EQ(v->port_index, -1);
      EXPECT_EQ(v->channel, -1);
      EXPECT_EQ(v->key, -1);
      EXPECT_DOUBLE_EQ(v->value, values[i]);
    } else {
      ASSERT_EQ(h->size, sizeof(clap_event_param_gesture_t));
      EXPECT_EQ(reinterpret_cast<const clap_event_param_gesture_t*>(h)->param_id, 5u);
    }
  }
  // Drained: the next block sends nothing.
  OutputEvents again;
  block.setEvents(nullptr, again.list());
  in.plugin->process(in.plugin, &block.process);
  EXPECT_TRUE(again.events.empty());
}

TEST_F(ProcessTest, NoFlushRequestWhileProcessingAndFlushDrainsEdits) {
  FakeHost host;
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 256));
  ASSERT_TRUE(in.plugin->start_processing(in.plugin));
  binding(in).setParamFromEditor(0, 0.5);
  EXPECT_EQ(host.flushRequests, 0);  // the next process sends it anyway
  in.plugin->stop_processing(in.plugin);
  in.plugin->deactivate(in.plugin);

  // Once deactivated, an edit on the main thread asks for a flush again.
  binding(in).setParamFromEditor(1, 0.25);
  EXPECT_EQ(host.flushRequests, 1);
  InputEvents events;
  events.addParamValue(2, 0.125);
  OutputEvents out;
  // flush drains the edits queued both before and after deactivation, in order, and also applies
  // the host's incoming event.
  in.params()->flush(in.plugin, events.list(), out.list());
  ASSERT_EQ(out.events.size(), 2u);
  EXPECT_EQ(reinterpret_cast<const clap_event_param_value_t*>(out.header(0))->param_id, 0u);
  EXPECT_EQ(reinterpret_cast<const clap_event_param_value_t*>(out.header(1))->param_id, 1u);
  EXPECT_DOUBLE_EQ(in.hostValue(2), 0.125);
}

TEST_F(ProcessTest, EditsFromAnotherThreadAskForACallback) {
  FakeHost host;
  Instance in(host);
  // An edit from a thread other than the main one asks for a main-thread callback instead of a
  // flush; the flush request follows when on_main_thread runs.
  std::thread other([&] { binding(in).setParamFromEditor(0, 0.5); });
  other.join();
  EXPECT_EQ(host.flushRequests, 0);
  EXPECT_EQ(host.callbackRequests, 1);
  in.plugin->on_main_thread(in.plugin);
  EXPECT_EQ(host.flushRequests, 1);
}

// One instance runs 64-bit buffers and the other 32-bit ones with the same settings and input;
// over eight blocks of carried state, the 32-bit output must equal the 64-bit output rounded to
// float, sample for sample.
TEST_F(ProcessTest, ThirtyTwoAndSixtyFourBitBuffersGiveTheSameAudio) {
  FakeHost host;
  Instance a(host), b(host);
  for (const Instance* in : {&a, &b}) {
    ASSERT_TRUE(in->plugin->activate(in->plugin, kRate, 1, 512));
    InputEvents drive;
    drive.addParamValue(0, 0.6);
    drive.addParamValue(1, 0.5);
    in->params()->flush(in->plugin, drive.list(), nullptr);
  }
  std::mt19937 rng(3);
  for (int round = 0; round < 8; ++round) {
    AudioBlock b64(2, 512), b32(2, 512, /*use32=*/true);
    fillNoise(b64, rng, 0.9);
    // The 32-bit input is rebuilt from the 64-bit samples, which fillNoise drew as floats, so the
    // conversion is exact; the channel pointers must then be reset because the new vectors live at
    // new addresses.
    b32.in32 = std::vector<std::vector<float>>(b64.in64.size());
    for (std::size_t c = 0; c < 2; ++c)
      for (double v : b64.in64[c]) b32.in32[c].push_back(static_cast<float>(v));
    b32.inPtr32 = {b32.in32[0].data(), b32.in32[1].data()};
    b32.input.data32 = b32.inPtr32.data();
    a.plugin->process(a.plugin, &b64.process);
    b.plugin->process(b.plugin, &b32.process);
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t i = 0; i < 512; ++i)
        ASSERT_EQ(b32.out32[c][i], static_cast<float>(b64.out64[c][i]))
            << round << " " << c << " " << i;
  }
}

// With the host reporting a one-channel track, a one-channel block must process and give finite,
// non-subnormal output.
TEST_F(ProcessTest, MonoConfigurationTouchesOneChannel) {
  HostSwitches sw;
  sw.trackInfo = true;
  sw.trackChannels = 1;
  FakeHost host(sw);
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 256));
  AudioBlock block(1, 256);
  std::mt19937 rng(4);
  fillNoise(block, rng);
  EXPECT_EQ(in.plugin->process(in.plugin, &block.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
  EXPECT_TRUE(allFiniteAndNormal(block.out64[0]));
}

TEST_F(ProcessTest, ChannelsBeyondTwoAreLeftAlone) {
  FakeHost host;
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 128));
  AudioBlock block(3, 128);
  // Channel 2 starts at 0.125 and must keep that value, since only the first two channels are
  // written.
  std::fill(block.out64[2].begin(), block.out64[2].end(), 0.125);
  block.output.constant_mask = 0b111;  // stale marks from the host
  std::mt19937 rng(5);
  fillNoise(block, rng);
  in.plugin->process(in.plugin, &block.process);
  for (double v : block.out64[2]) ASSERT_EQ(v, 0.125);
  EXPECT_EQ(block.output.constant_mask, 0b100u);  // the written channels vary now
}

// Buffers a careless host might hand over: nothing crashes, nothing is written out of bounds,
// and what is produced is finite.
TEST_F(ProcessTest, MissingAndOddBuffers) {
  FakeHost host;
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 64));
  std::mt19937 rng(6);

  // A zero-length block must not be an error.
  AudioBlock zero(2, 0);
  EXPECT_NE(in.plugin->process(in.plugin, &zero.process), CLAP_PROCESS_ERROR);

  // No ports at all: null arrays with zero counts.
  AudioBlock noPorts(2, 64);
  noPorts.process.audio_inputs = nullptr;
  noPorts.process.audio_outputs = nullptr;
  noPorts.process.audio_inputs_count = 0;
  noPorts.process.audio_outputs_count = 0;
  EXPECT_NE(in.plugin->process(in.plugin, &noPorts.process), CLAP_PROCESS_ERROR);

  AudioBlock noInput(2, 64);  // output only: the input reads as silence
  noInput.process.audio_inputs_count = 0;
  in.plugin->process(in.plugin, &noInput.process);
  EXPECT_TRUE(allFiniteAndNormal(noInput.out64[0]));

  // Single channel pointers are missing on each side; the output channel that does exist must
  // still be sane.
  AudioBlock nullChannels(2, 64);
  fillNoise(nullChannels, rng);
  nullChannels.inPtr64[1] = nullptr;
  nullChannels.outPtr64[0] = nullptr;
  in.plugin->process(in.plugin, &nullChannels.process);
  EXPECT_TRUE(allFiniteAndNormal(nullChannels.out64[1]));

  // Whole pointer arrays are missing: only the absence of a crash is checked.
  AudioBlock noData(2, 64);
  noData.input.data64 = nullptr;
  noData.output.data64 = nullptr;
  in.plugin->process(in.plugin, &noData.process);

  // With only one input channel, the second output channel must still be filled with sane samples.
  AudioBlock monoIn(2, 64);  // fewer input channels than output channels
  fillNoise(monoIn, rng);
  monoIn.input.channel_count = 1;
  in.plugin->process(in.plugin, &monoIn.process);
  EXPECT_TRUE(allFiniteAndNormal(monoIn.out64[1]));

  // Longer than the activation promised: processed in pieces, 32-bit too.
  for (bool use32 : {false, true}) {
    AudioBlock tooLong(2, 1000, use32);
    fillNoise(tooLong, rng);
    // NaN in the 64-bit output proves that all 1000 samples are overwritten; in the 32-bit run
    // only the float output is checked.
    std::fill(tooLong.out64[0].begin(), tooLong.out64[0].end(), NAN);
    in.plugin->process(in.plugin, &tooLong.process);
    if (!use32) {
      EXPECT_TRUE(allFiniteAndNormal(tooLong.out64[0]));
    }
    for (float v : tooLong.out32[1]) ASSERT_TRUE(std::isfinite(v));
  }
}

// The largest 32-bit block size must still activate; a nonzero last sample then shows that the
// final piece of the 70000 frames was processed.
TEST_F(ProcessTest, AnAbsurdMaximumBlockSizeStillActivates) {
  FakeHost host;
  Instance in(host);
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 0xFFFFFFFFu));
  AudioBlock block(2, 70000, /*use32=*/true);  // more than one piece
  std::mt19937 rng(12);
  fillNoise(block, rng);
  in.plugin->process(in.plugin, &block.process);
  for (const auto& channel : block.out32)
    for (float v : channel) ASSERT_TRUE(std::isfinite(v));
  EXPECT_NE(block.out32[1][69999], 0.0f);
}

// What public checkers do: many rates and block sizes, random block lengths, resets and
// re-activation mid-stream, random input; output finite and free of subnormals.
TEST_F(ProcessTest, RatesBlockSizesResetsAndReactivation) {
  FakeHost host;
  Instance in(host);
  std::mt19937 rng(8);
  const double rates[] = {1000.0,  8000.0,   22050.0,  44100.0,  48000.0, 88200.5,
                          96000.0, 192000.0, 384000.0, 768000.0, 47999.9};
  const uint32_t maxBlocks[] = {1, 2, 3, 64, 511, 4096, 16384};
  int run = 0;
  for (double rate : rates) {
    for (uint32_t maxBlock : maxBlocks) {
      if ((run++ % 3) != 0 && maxBlock > 512) continue;  // keep the biggest ones occasional
      // Each pass activates the same instance again after the previous deactivation, with a new
      // rate and maximum block size.
      ASSERT_TRUE(in.plugin->activate(in.plugin, rate, 1, maxBlock)) << rate << " " << maxBlock;
      ASSERT_TRUE(in.plugin->start_processing(in.plugin));
      for (int call = 0; call < 6; ++call) {
        // Frame counts run from 1 up to the promised maximum, never above it.
        const uint32_t frames = 1 + rng() % maxBlock;
        AudioBlock block(2, frames);
        // Even calls feed noise at 1e-30, tiny enough to probe for subnormal output; odd calls
        // feed full-scale noise.
        fillNoise(block, rng, call % 2 ? 1.0 : 1e-30);
        InputEvents events;
        // One random parameter gets a random host value in each block.
        events.addParamValue(rng() % 10, std::uniform_real_distribution<double>(0, 1)(rng));
        block.setEvents(events.list(), nullptr);
        ASSERT_NE(in.plugin->process(in.plugin, &block.process), CLAP_PROCESS_ERROR);
        for (const auto& channel : block.out64)
          ASSERT_TRUE(allFiniteAndNormal(channel)) << rate << " " << maxBlock << " " << call;
        // A reset between blocks must not spoil the blocks that follow.
        if (call == 3) in.plugin->reset(in.plugin);
      }
      in.plugin->stop_processing(in.plugin);
      in.plugin->deactivate(in.plugin);
    }
  }
}

// Random event lists: whatever arrives, every parameter stays finite and in range and the
// audio stays finite; values read after a flush equal those applied through process.
TEST_F(ProcessTest, RandomEventLists) {
  FakeHost host;
  // viaFlush is never activated, so its events arrive through flush on an inactive instance.
  Instance viaProcess(host), viaFlush(host);
  ASSERT_TRUE(viaProcess.plugin->activate(viaProcess.plugin, kRate, 1, 128));
  std::mt19937 rng(9);
  const double specials[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, -0.0, 0.5, 2.0, -1.0};
  for (int round = 0; round < 300; ++round) {
    InputEvents events;
    const int count = rng() % 12;
    for (int e = 0; e < count; ++e) {
      if (rng() % 4 == 0) {
        // Arbitrary bytes behind a header whose size is at least the header's.
        std::vector<unsigned char> raw(16 + rng() % 64);
        for (auto& byte : raw) byte = static_cast<unsigned char>(rng());
        auto* h = reinterpret_cast<clap_event_header_t*>(raw.data());
        h->size = static_cast<uint32_t>(raw.size());
        if (rng() % 2) h->space_id = CLAP_CORE_EVENT_SPACE_ID;
        // Types 0..12 include CLAP_EVENT_PARAM_VALUE, so some raw events look like param values
        // filled with random bytes.
        if (rng() % 2) h->type = static_cast<uint16_t>(rng() % 13);
        events.addRaw(raw.data(), raw.size());
      } else {
        const double value = rng() % 3 == 0
                                 ? specials[rng() % 9]
                                 : std::uniform_real_distribution<double>(-0.5, 1.5)(rng);
        // Ids 10 and 11 do not exist, times span the whole block, and one event in eight is in
        // space 7 rather than the core space.
        events.addParamValue(rng() % 12, value, rng() % 128, rng() % 8 == 0 ? 7 : 0);
      }
    }
    AudioBlock block(2, 128);
    fillNoise(block, rng);
    block.setEvents(events.list(), nullptr);
    viaProcess.plugin->process(viaProcess.plugin, &block.process);
    viaFlush.params()->flush(viaFlush.plugin, events.list(), nullptr);
    for (const auto& channel : block.out64) ASSERT_TRUE(allFiniteAndNormal(channel)) << round;
    expectParamsSane(viaProcess);
    // Identical host values prove that process and flush apply events by the same rules.
    for (clap_id id = 0; id < 10; ++id)
      ASSERT_EQ(viaProcess.hostValue(id), viaFlush.hostValue(id)) << round << " " << id;
  }
}

}  // namespace
}  // namespace tovik::test
