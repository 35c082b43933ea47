// Live audio with the real plug-in: the player runs it on the output's thread without
// allocating or locking; resampling; the choice of output falls back to the clock with one
// notice when there is neither JACK nor ALSA.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cmath>

#include "host/cli/demo_signal.h"
#include "host/cli/live_player.h"
#include "host/lib/audio_output/alsa_api.h"
#include "host/lib/audio_output/alsa_output.h"
#include "host/lib/audio_output/choose_output.h"
#include "host/lib/audio_output/jack_api.h"
#include "host/lib/audio_output/paced_output.h"
#include "host/lib/plugin_instance.h"
#include "tests/live/wait_for.h"
#include "thread_watch.h"

namespace tovik::test {
namespace {

// Counts frames, and watches its thread from the first call on.
class CountingSource : public host::AudioSource {
public:
    explicit CountingSource(host::AudioSource* inner = nullptr) : inner_(inner) {}
    void render(std::uint32_t frames, float* const* out) noexcept override {
        if (!watching_) {
            watchThisThread(true);
            watching_ = true;
            takeThreadCounts();  // what the thread did before it reached us is not ours
        }
        if (inner_ != nullptr) inner_->render(frames, out);
        for (std::uint32_t i = 0; i < frames; ++i) {
            peak_ = std::max(peak_, std::abs(out[0][i]));
            peakRight_ = std::max(peakRight_, std::abs(out[1][i]));
        }
        counts_ = takeThreadCounts();
        total_.allocations += counts_.allocations;
        total_.frees += counts_.frees;
        total_.locks += counts_.locks;
        frames_.fetch_add(frames);
    }
    std::uint64_t frames() const { return frames_.load(); }
    // Read after the output stopped.
    ThreadCounts total() const { return total_; }
    float peak() const { return peak_; }
    float peakRight() const { return peakRight_; }

private:
    host::AudioSource* inner_;
    bool watching_ = false;
    ThreadCounts counts_, total_;
    float peak_ = 0.0f, peakRight_ = 0.0f;
    std::atomic<std::uint64_t> frames_{0};
};

class LivePlayerTest : public ::testing::Test {
protected:
    LivePlayerTest() : module_(TOVIK_PLUGIN_PATH) {}

    std::unique_ptr<host::PluginInstance> instance(std::uint32_t channels, double rate, std::uint32_t maxFrames) {
        host::HostConfig config;
        config.trackChannels = static_cast<int>(channels);
        auto plugin = std::make_unique<host::PluginInstance>(module_, config);
        EXPECT_TRUE(plugin->init());
        EXPECT_TRUE(plugin->activate(rate, 1, maxFrames));
        return plugin;
    }

    host::PluginModule module_;
};

// The whole callback (player and plug-in) on the output's real-time thread, with the editor's
// parameter traffic idle: no allocation, no free, no lock; the demo signal comes out.
TEST_F(LivePlayerTest, RunsThePlugInOnTheOutputThreadWithoutAllocatingOrLocking) {
    ASSERT_TRUE(lockCountingAvailable());
    constexpr double kRate = 48000.0;
    auto output = host::openPacedOutput(kRate, 256);
    auto plugin = instance(2, kRate, output->maxFrames());
    {  // the counters see the plug-in's own allocations: a second instance, made by its factory
        const clap_plugin_factory_t& factory = module_.factory();
        takeThreadCounts();
        watchThisThread(true);
        const clap_plugin_t* other = factory.create_plugin(&factory, plugin->host().clap(), plugin->descriptor()->id);
        watchThisThread(false);
        ASSERT_NE(other, nullptr);
        EXPECT_GT(takeThreadCounts().allocations, 0);
        other->destroy(other);
    }
    const cli::AudioData loop = cli::synthesizeDemoSignal(48000);
    cli::LivePlayer player(*plugin, loop, output->maxFrames());
    CountingSource source(&player);
    output->start(source);
    // Past the demo's first 0.1 s of silence, with the peak of its first beat.
    ASSERT_TRUE(waitFor([&] { return source.frames() >= 0.4 * kRate; }, 60.0));
    output->stop();
    EXPECT_FALSE(player.failed());
    EXPECT_TRUE(plugin->isProcessing());
    EXPECT_EQ(player.framesPlayed(), source.frames());
    const ThreadCounts counts = source.total();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
    EXPECT_EQ(counts.locks, 0);
    EXPECT_GT(source.peak(), 0.05f);
    plugin->stopProcessing();
}

// A mono loop plays on both sides; the loop wraps round without a gap.
TEST_F(LivePlayerTest, MonoLoopPlaysOnBothChannelsAndWraps) {
    constexpr std::uint32_t kBlock = 64;
    auto plugin = instance(1, 48000.0, kBlock);
    cli::AudioData loop;
    loop.channels.assign(1, std::vector<double>(100, 0.5));  // shorter than two blocks
    cli::LivePlayer player(*plugin, loop, kBlock);
    std::vector<float> left(kBlock), right(kBlock);
    float* out[] = {left.data(), right.data()};
    float last = 0.0f;
    for (int block = 0; block < 20; ++block) {  // past the plug-in's latency and smoothing
        player.render(kBlock, out);
        last = left.back();
        ASSERT_EQ(left, right);
    }
    EXPECT_NEAR(last, 0.5f, 0.05f) << "a steady 0.5 input comes out at the default settings";
    EXPECT_EQ(player.framesPlayed(), 20u * kBlock);
    plugin->stopProcessing();
}

TEST(ResampleLinear, KeepsARampARampAtTheNewRate) {
    struct Case {
        int from, to;
    };
    for (const Case c : {Case{44100, 48000}, Case{48000, 44100}, Case{96000, 48000}, Case{48000, 48000}}) {
        cli::AudioData ramp;
        ramp.sampleRate = c.from;
        ramp.channels.assign(2, std::vector<double>(std::size_t(c.from) / 10));
        for (std::size_t i = 0; i < ramp.frames(); ++i) ramp.channels[0][i] = ramp.channels[1][i] = double(i) / c.from;
        const cli::AudioData out = cli::resampleLinear(ramp, c.to);
        EXPECT_EQ(out.sampleRate, c.to);
        ASSERT_EQ(out.channels.size(), 2u);
        // The same 0.1 s, give or take a frame.
        EXPECT_NEAR(double(out.frames()), c.to / 10.0, 1.0) << c.from << " -> " << c.to;
        for (std::size_t i = 0; i < out.frames(); i += 97)
            ASSERT_NEAR(out.channels[1][i], double(i) / c.to, 1e-9) << c.from << " -> " << c.to << " at " << i;
    }
}

// ALSA's null device takes what the output thread writes: the ALSA back-end's own path, at
// the asked rate, without a sound card.
TEST(AlsaOutput, FeedsTheNullDevice) {
    std::string why;
    auto output = host::openAlsaOutput("null", 44100.0, why);
    ASSERT_NE(output, nullptr) << why;
    EXPECT_STREQ(output->kind(), "ALSA");
    EXPECT_EQ(output->sampleRate(), 44100.0);
    EXPECT_GT(output->maxFrames(), 0u);
    EXPECT_NE(output->describe().find("device null"), std::string::npos) << output->describe();
    CountingSource source;
    output->start(source);
    EXPECT_TRUE(waitFor([&] { return source.frames() >= 4410; }, 20.0));
    output->stop();
    EXPECT_EQ(source.frames() % output->maxFrames(), 0u);

    EXPECT_EQ(host::openAlsaOutput("tovik-no-such-device", 44100.0, why), nullptr);
    EXPECT_FALSE(why.empty());
}

// Neither a JACK server nor an ALSA configuration: the clock, at the asked rate, and a notice.
TEST(OpenLiveOutput, FallsBackToTheClockWithANotice) {
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", "tovik-test-no-such-server", 1);
    setenv("ALSA_CONFIG_PATH", "/nonexistent/tovik-test-alsa.conf", 1);
    host::OutputChoice choice = host::openLiveOutput(44100.0, "tovik-test");
    ASSERT_NE(choice.output, nullptr);
    EXPECT_STREQ(choice.output->kind(), "no device");
    EXPECT_EQ(choice.output->sampleRate(), 44100.0);
    EXPECT_NE(choice.notice.find("playing silently in real time"), std::string::npos) << choice.notice;
    EXPECT_EQ(choice.notice.find('\n'), std::string::npos);
}

// JACK and ALSA are opened at run time: where one is not installed, or is not the library we
// expect, the reason names it; the ones on this machine load with every function.
TEST(AudioLibraries, AMissingLibraryOrFunctionIsNamed) {
    const struct {
        const char* soname;
        const char* jackWhy;  // null: loads
        const char* alsaWhy;
    } cases[] = {
        {"libtovik-test-missing.so.0", "JACK's library libtovik-test-missing.so.0 is not installed",
         "ALSA's library libtovik-test-missing.so.0 is not installed"},
        {"libm.so.6", "JACK's library libm.so.6 lacks jack_set_error_function",
         "ALSA's library libm.so.6 lacks snd_lib_error_set_handler"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(host::loadJackApi(c.soname, why), nullptr);
        EXPECT_EQ(why, c.jackWhy);
        why.clear();
        EXPECT_EQ(host::loadAlsaApi(c.soname, why), nullptr);
        EXPECT_EQ(why, c.alsaWhy);
    }
    std::string why;
    EXPECT_NE(host::jackApi(why), nullptr) << why;
    EXPECT_NE(host::alsaApi(why), nullptr) << why;
}

}  // namespace
}  // namespace tovik::test
