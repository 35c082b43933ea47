// Activation and host resets: the settings in force when the host (re)starts the plug-in hold
// from the first sample, with no glide from neutral values.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "plugin_test.h"

namespace tovik::test {
namespace {

using ActivationTest = PluginTest;

constexpr double kRate = 48000.0;
constexpr int kLatency = 24;

// Drive 18 dB, Warmth 60 %, Bite 40 %, Color 30, Bass 50 %, Mix 100 %, Output -12 dB, Auto
// off, Active on, Quality High: a setting whose glide from neutral values would be loud.
constexpr double kDriven[10] = {18, 60, 40, 30, 50, 100, -12, 0, 1, 1};

std::vector<double> noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::vector<double> v(n);
  for (double& x : v) x = dist(rng);
  return v;
}

// Runs `frames` stereo frames of `signal` from `offset` in blocks of `block`; appends the
// left output to `out`.
void play(const Instance& in, const std::vector<double>& signal, std::size_t offset, std::size_t frames,
          uint32_t block, std::vector<double>& out) {
  for (std::size_t done = 0; done < frames;) {
    const auto n = static_cast<uint32_t>(std::min<std::size_t>(block, frames - done));
    AudioBlock b(2, n);
    for (uint32_t i = 0; i < n; ++i) b.in64[0][i] = b.in64[1][i] = signal[offset + done + i];
    ASSERT_NE(in.plugin->process(in.plugin, &b.process), CLAP_PROCESS_ERROR);
    out.insert(out.end(), b.out64[0].begin(), b.out64[0].end());
    done += n;
  }
}

// How a host gets the plug-in to the start of the audio under test.
enum class Start { kFreshWithState, kReactivated, kReset };

// Brings `in` to `settings` the way `how` says: a state loaded before the first activation, or
// automation while playing something else, followed by a deactivate/activate or a host reset.
void startAt(const Instance& in, const double (&settings)[10], Start how, uint32_t block) {
  if (how == Start::kFreshWithState) {
    ASSERT_TRUE(loadState(in, stateBytes(settings)));
    ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, block));
    ASSERT_TRUE(in.plugin->start_processing(in.plugin));
    return;
  }
  ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, 256));
  ASSERT_TRUE(in.plugin->start_processing(in.plugin));
  InputEvents events;
  for (clap_id id = 0; id < 10; ++id) {
    // Switches and choices travel as plain values, the others normalised.
    clap_param_info info{};
    ASSERT_TRUE(in.params()->get_info(in.plugin, id, &info));
    double hostForm = settings[id];
    const std::string text = std::to_string(settings[id]);
    if (!(info.flags & CLAP_PARAM_IS_STEPPED)) {
      ASSERT_TRUE(in.params()->text_to_value(in.plugin, id, text.c_str(), &hostForm));
    }
    events.addParamValue(id, hostForm);
  }
  AudioBlock first(2, 256);
  first.setEvents(events.list(), nullptr);
  ASSERT_NE(in.plugin->process(in.plugin, &first.process), CLAP_PROCESS_ERROR);
  std::vector<double> ignored;
  play(in, noise(9000, 3), 0, 9000, 256, ignored);  // into the settings' steady state
  if (how == Start::kReactivated) {
    in.plugin->stop_processing(in.plugin);
    in.plugin->deactivate(in.plugin);
    ASSERT_TRUE(in.plugin->activate(in.plugin, kRate, 1, block));
    ASSERT_TRUE(in.plugin->start_processing(in.plugin));
  } else {
    in.plugin->reset(in.plugin);
  }
}

// The level at Output -12 dB with everything else neutral, from the first sample that can
// carry sound: before, each activation glided down from 0 dB over about 20 ms.
TEST_F(ActivationTest, TheSettingsAreInForceFromTheFirstSample) {
  constexpr double kQuiet[10] = {0, 0, 0, 0, 0, 100, -12, 0, 1, 0};
  const double gain = std::pow(10.0, -12.0 / 20.0);
  const auto signal = noise(512, 1);
  for (Start how : {Start::kFreshWithState, Start::kReactivated, Start::kReset}) {
    FakeHost host;
    Instance in(host);
    startAt(in, kQuiet, how, 256);
    std::vector<double> out;
    play(in, signal, 0, 512, 256, out);
    for (int i = kLatency; i < 512; ++i)
      ASSERT_NEAR(out[i], signal[i - kLatency] * gain, 1e-15) << "start " << int(how) << ", frame " << i;
  }
}

// A host that deactivates and reactivates (a buffer-size change, its own on/off switch, the
// start of a bounce) or resets the plug-in mid-stream: from there on the output equals that
// of an instance started at that point with the same settings, bit for bit. The filters and
// delay lines start from silence in both, so they agree from the first sample.
TEST_F(ActivationTest, AfterAReactivationOrResetTheOutputEqualsAFreshStart) {
  struct Case {
    const char* what;
    Start how;
    uint32_t blockAfter;  // the block size after it
  };
  const Case cases[] = {
      {"deactivate and activate", Start::kReactivated, 256},
      {"buffer-size change", Start::kReactivated, 61},
      {"reset while processing", Start::kReset, 256},
  };
  const auto signal = noise(20000, 2);
  for (const Case& c : cases) {
    FakeHost host;
    Instance running(host), fresh(host);
    startAt(running, kDriven, c.how, c.blockAfter);
    std::vector<double> after;
    play(running, signal, 0, signal.size(), c.blockAfter, after);

    startAt(fresh, kDriven, Start::kFreshWithState, c.blockAfter);
    std::vector<double> expected;
    play(fresh, signal, 0, signal.size(), c.blockAfter, expected);

    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i)
      ASSERT_EQ(after[i], expected[i]) << c.what << ", frame " << i << " after the change";
  }
}

}  // namespace
}  // namespace tovik::test
