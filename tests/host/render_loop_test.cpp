#include "host/cli/render_loop.h"

#include <gtest/gtest.h>

#include <deque>

namespace tovik::cli {
namespace {

// Delays by `latency` frames and scales by a gain that changes only at block
// starts, like a plug-in that applies its events before the block.
class DelayGain final : public BlockProcessor {
public:
    explicit DelayGain(std::size_t channels, std::uint32_t latency) : lines(channels, std::deque<double>(latency, 0.0)) {}

    void processBlock(const double* const* in, double* const* out, std::uint32_t frames,
                      std::span<const ParamChange> changes) override {
        blockStarts.push_back(position);
        for (const auto& c : changes) {
            gain = c.value;
            changeFrames.push_back(position);
        }
        for (std::size_t c = 0; c < lines.size(); ++c) {
            for (std::uint32_t i = 0; i < frames; ++i) {
                lines[c].push_back(in[c][i] * gain);
                out[c][i] = lines[c].front();
                lines[c].pop_front();
            }
        }
        position += frames;
        blockSizes.push_back(frames);
    }

    std::vector<std::deque<double>> lines;
    double gain = 1.0;
    std::uint64_t position = 0;
    std::vector<std::uint64_t> blockStarts;
    std::vector<std::uint32_t> blockSizes;
    std::vector<std::uint64_t> changeFrames;
};

std::vector<std::vector<double>> ramp(std::size_t channels, std::size_t frames) {
    std::vector<std::vector<double>> in(channels, std::vector<double>(frames));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < frames; ++i) in[c][i] = static_cast<double>(i + 1) + 0.25 * static_cast<double>(c);
    return in;
}

TEST(HostRenderLoop, CompensatedOutputLinesUpWithInput) {
    for (const std::uint32_t block : {1u, 7u, 24u, 512u}) {
        SCOPED_TRACE(block);
        const auto in = ramp(2, 1000);
        DelayGain proc(2, 24);
        const auto out = renderThrough(proc, in, {}, {block, 24, true});
        EXPECT_EQ(out, in);
        EXPECT_EQ(proc.position, 1024u);  // the tail was flushed with silence
    }
}

TEST(HostRenderLoop, RawOutputIsDelayedAndSameLength) {
    const auto in = ramp(1, 100);
    DelayGain proc(1, 24);
    const auto out = renderThrough(proc, in, {}, {32, 24, false});
    ASSERT_EQ(out[0].size(), 100u);
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(out[0][i], 0.0);
    for (std::size_t i = 24; i < 100; ++i) EXPECT_EQ(out[0][i], in[0][i - 24]);
    EXPECT_EQ(proc.position, 100u);
}

TEST(HostRenderLoop, ChangeStartsABlockExactlyAtItsFrame) {
    const auto in = ramp(1, 2000);
    DelayGain proc(1, 24);
    const std::vector<TimedChange> changes{{1300, {0, 0.5}}, {700, {0, 2.0}}, {700, {0, 3.0}}};
    const auto out = renderThrough(proc, in, changes, {512, 24, true});
    // Both changes at 700 arrive in one block, in the order given.
    EXPECT_EQ(proc.changeFrames, (std::vector<std::uint64_t>{700, 700, 1300}));
    EXPECT_EQ(proc.blockStarts, (std::vector<std::uint64_t>{0, 512, 700, 1212, 1300, 1812}));
    for (std::size_t i = 0; i < 2000; ++i) {
        const double gain = i < 700 ? 1.0 : i < 1300 ? 3.0 : 0.5;
        ASSERT_EQ(out[0][i], in[0][i] * gain) << "frame " << i;
    }
}

TEST(HostRenderLoop, ChangesAtFrameZeroAndPastTheEnd) {
    const auto in = ramp(1, 50);
    DelayGain proc(1, 0);
    const auto out = renderThrough(proc, in, {{0, {0, 2.0}}, {50, {0, 9.0}}}, {16, 0, true});
    EXPECT_EQ(proc.changeFrames, (std::vector<std::uint64_t>{0}));
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(out[0][i], 2.0 * in[0][i]);
}

TEST(HostRenderLoop, BlocksNeverExceedTheBlockSize) {
    const auto in = ramp(2, 333);
    DelayGain proc(2, 5);
    std::vector<std::uint64_t> progress;
    renderThrough(proc, in, {{100, {0, 1.0}}}, {64, 5, true},
                  [&](std::uint64_t done, std::uint64_t total) {
                      EXPECT_EQ(total, 338u);
                      progress.push_back(done);
                  });
    for (auto n : proc.blockSizes) EXPECT_LE(n, 64u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 338u);
}

TEST(HostRenderLoop, EmptyInputProcessesNothing) {
    DelayGain proc(2, 24);
    const auto out = renderThrough(proc, {{}, {}}, {}, {512, 24, true});
    EXPECT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].empty());
    EXPECT_TRUE(proc.blockSizes.empty());
}

}  // namespace
}  // namespace tovik::cli
