// The clock-paced output and the player's hand-over of the plug-in between threads, also under
// ThreadSanitizer: the output's thread becomes the host's audio thread while it plays, the
// host's own takes over again to stop.
#include <gtest/gtest.h>

#include <atomic>

#include "host/cli/live_player.h"
#include "host/lib/audio_output/paced_output.h"
#include "host/lib/plugin_instance.h"
#include "tests/host/probe_plugin.h"
#include "tests/live/wait_for.h"

namespace tovik::test {
namespace {

class FrameCounter : public host::AudioSource {
public:
    void render(std::uint32_t frames, float* const*) noexcept override { frames_.fetch_add(frames); }
    std::uint64_t frames() const { return frames_.load(); }

private:
    std::atomic<std::uint64_t> frames_{0};
};

TEST(PacedOutput, KeepsPaceWithTheClock) {
    constexpr double kRate = 48000.0;
    auto output = host::openPacedOutput(kRate, 256);
    EXPECT_EQ(output->sampleRate(), kRate);
    EXPECT_EQ(output->maxFrames(), 256u);
    FrameCounter source;
    const auto start = Clock::now();
    output->start(source);
    ASSERT_TRUE(waitFor([&] { return source.frames() >= 0.3 * kRate; }, 20.0));
    output->stop();
    const double elapsed = secondsSince(start);
    const double played = double(source.frames()) / kRate;
    // Never ahead of the clock by more than the block it starts with; on a busy machine it may
    // lag, but not by half.
    EXPECT_LE(played, elapsed + 256 / kRate + 1e-3);
    EXPECT_GE(played, 0.5 * elapsed);
    const std::uint64_t afterStop = source.frames();
    output->stop();  // a second stop is harmless
    EXPECT_EQ(source.frames(), afterStop);
}

// At a low rate one block lasts minutes; asked to stop, the output does not finish that wait.
TEST(PacedOutput, StopEndsTheWaitForTheNextBlock) {
    auto output = host::openPacedOutput(1.0, 256);  // 256 s a block
    FrameCounter source;
    output->start(source);
    ASSERT_TRUE(waitFor([&] { return source.frames() >= 256; }, 20.0));
    const auto start = Clock::now();
    output->stop();
    EXPECT_LT(secondsSince(start), 20.0);
    EXPECT_EQ(source.frames(), 256u);
}

TEST(LivePlayer, TheOutputThreadIsTheAudioThreadWhilePlaying) {
    const host::PluginModule module(PROBE_PLUGIN_PATH);
    host::PluginInstance plugin(module, {}, kProbeId);
    ASSERT_TRUE(plugin.init());
    auto output = host::openPacedOutput(48000.0, 128);
    ASSERT_TRUE(plugin.activate(48000.0, 1, output->maxFrames()));
    cli::AudioData loop;
    loop.channels.assign(2, std::vector<double>(1000, 0.25));
    cli::LivePlayer player(plugin, loop, output->maxFrames());
    output->start(player);
    ASSERT_TRUE(waitFor([&] { return player.framesPlayed() >= 4800; }, 20.0));
    output->stop();
    EXPECT_TRUE(plugin.isProcessing());
    plugin.stopProcessing();
    EXPECT_FALSE(plugin.isProcessing());
    EXPECT_FALSE(player.failed());

    const auto* ext = plugin.extension<ProbeReportExtension>(kProbeReportExt);
    ASSERT_NE(ext, nullptr);
    const ProbeReport& report = *ext->get(plugin.clap());
    EXPECT_EQ(std::uint64_t(report.processCalls) * 128, player.framesPlayed());
    EXPECT_EQ(report.processOnAudioThread, report.processCalls);
    EXPECT_EQ(report.processOnMainThread, 0);
    EXPECT_TRUE(plugin.host().calls().threadViolations.empty());
}

}  // namespace
}  // namespace tovik::test
