/*
 * These tests drive renderThrough and renderStream with scripted processors that record where
 * blocks start, how large they are, and when changes arrive. The settings read as block size,
 * latency, whether to compensate, and an optional preroll. Compensation drops the first latency
 * frames of output and flushes latency frames of silence at the end, so the output lines up with
 * the input. Changes must cut a block exactly at their frame. The streaming tests check that the
 * source is read no more than one block ahead of processing and that the sink gets only the
 * source's real length.
 */
#include "host/cli/render_loop.h"

#include <gtest/gtest.h>

#include <deque>

namespace tovik::cli {
namespace {

// Delays by `latency` frames and scales by a gain that changes only at block
// starts, like a plug-in that applies its events before the block.
class DelayGain final : public BlockProcessor {
public:
    // Each channel's queue starts with latency zeros, so every output frame is the scaled input
    // from latency frames earlier.
    explicit DelayGain(std::size_t channels, std::uint32_t latency) : lines(channels, std::deque<double>(latency, 0.0)) {}

    // The block's start position is recorded, and every change in the block is stamped with that
    // start, not with its own time. changeFrames therefore shows whether the loop cut a block at
    // each change's frame.
    void processBlock(const double* const* in, double* const* out, std::uint32_t frames,
                      std::span<const ParamChange> changes) override {
        blockStarts.push_back(position);
        for (const auto& c : changes) {
            gain = c.value;
            changeFrames.push_back(position);
        }
        for (std::size_t c = 0; c < lines.size(); ++c) {
            for (std::uint32_t i = 0; i < frames; ++i) {
                // Pushing before popping keeps each queue at latency entries; with latency 0 the
                // sample just pushed comes straight back out.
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

// Each value is distinct and nonzero, frame i of channel c being i + 1 + 0.25c, so frame 0 of
// channel 1 is 1.25. Any shift, channel swap or leaked delay zero then breaks equality.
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
        // With compensation, the output matches the input exactly for every block size, including
        // sizes that do not divide 1000.
        EXPECT_EQ(out, in);
        // The processor ran 1000 input frames plus 24 frames of flush, which makes 1024.
        EXPECT_EQ(proc.position, 1024u);  // the tail was flushed with silence
    }
}

TEST(HostRenderLoop, RawOutputIsDelayedAndSameLength) {
    const auto in = ramp(1, 100);
    DelayGain proc(1, 24);
    // Without compensation, the output keeps the input's length, starts with 24 delay zeros, and
    // no flush frames are processed.
    const auto out = renderThrough(proc, in, {}, {32, 24, false});
    ASSERT_EQ(out[0].size(), 100u);
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(out[0][i], 0.0);
    for (std::size_t i = 24; i < 100; ++i) EXPECT_EQ(out[0][i], in[0][i - 24]);
    EXPECT_EQ(proc.position, 100u);
}

TEST(HostRenderLoop, ChangeStartsABlockExactlyAtItsFrame) {
    const auto in = ramp(1, 2000);
    DelayGain proc(1, 24);
    // The changes are given out of frame order, and the loop must sort them while keeping the
    // order of the two changes at 700.
    const std::vector<TimedChange> changes{{1300, {0, 0.5}}, {700, {0, 2.0}}, {700, {0, 3.0}}};
    const auto out = renderThrough(proc, in, changes, {512, 24, true});
    // Both changes at 700 arrive in one block, in the order given.
    EXPECT_EQ(proc.changeFrames, (std::vector<std::uint64_t>{700, 700, 1300}));
    // Blocks are cut at 0, 512, 700, 1212 and 1300. 1212 is 700 + 512, then the change at 1300
    // cuts that block short, and 1812 is 1300 + 512.
    EXPECT_EQ(proc.blockStarts, (std::vector<std::uint64_t>{0, 512, 700, 1212, 1300, 1812}));
    for (std::size_t i = 0; i < 2000; ++i) {
        // The 3.0 change wins at 700 because it comes after 2.0 in the same block. Compensation
        // lines output frame i up with input frame i, so the gain switches exactly at the change
        // frames.
        const double gain = i < 700 ? 1.0 : i < 1300 ? 3.0 : 0.5;
        ASSERT_EQ(out[0][i], in[0][i] * gain) << "frame " << i;
    }
}

TEST(HostRenderLoop, ChangesAtFrameZeroAndPastTheEnd) {
    const auto in = ramp(1, 50);
    DelayGain proc(1, 0);
    // With latency 0 there is no flush. The change at 50 lies one past the last frame, so it is
    // never delivered.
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
                      // The total is 333 input frames plus the 5 frames flushed for latency, which
                      // gives 338, and the last progress report must reach it.
                      EXPECT_EQ(total, 338u);
                      progress.push_back(done);
                  });
    for (auto n : proc.blockSizes) EXPECT_LE(n, 64u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 338u);
}

TEST(HostRenderLoop, EmptyInputProcessesNothing) {
    for (const std::uint64_t preroll : {0u, 100u}) {
        DelayGain proc(2, 24);
        // Even with a preroll, empty input runs no blocks, yet the output still has both channels,
        // each holding no frames.
        const auto out = renderThrough(proc, {{}, {}}, {}, {512, 24, true, preroll});
        EXPECT_EQ(out.size(), 2u);
        EXPECT_TRUE(out[0].empty());
        EXPECT_TRUE(proc.blockSizes.empty());
    }
}

// The preroll is silence in front of the input: blocks are cut from its start,
// changes move with the input, and only the input's share of the output is kept.
TEST(HostRenderLoop, PrerollGivesTheTailOfARenderAfterSilence) {
    const std::uint64_t preroll = 100;
    const auto in = ramp(2, 900);
    auto silenceThenIn = in;
    for (auto& ch : silenceThenIn) ch.insert(ch.begin(), preroll, 0.0);
    const std::vector<TimedChange> changes{{0, {0, 3.0}}, {250, {0, 0.5}}};
    // Preroll must act like real silence in front of the input, so the reference run shifts every
    // change by the preroll length.
    const std::vector<TimedChange> shifted{{preroll, {0, 3.0}}, {preroll + 250, {0, 0.5}}};
    for (const std::uint32_t block : {1u, 7u, 64u, 512u}) {
        for (const bool compensate : {true, false}) {
            SCOPED_TRACE(std::to_string(block) + (compensate ? " compensated" : " raw"));
            DelayGain withPreroll(2, 24);
            const auto out = renderThrough(withPreroll, in, changes, {block, 24, compensate, preroll});
            DelayGain plain(2, 24);
            auto expected = renderThrough(plain, silenceThenIn, shifted, {block, 24, compensate});
            // The reference output still holds the preroll's share, so those frames are cut off
            // before comparing.
            for (auto& ch : expected) ch.erase(ch.begin(), ch.begin() + preroll);
            EXPECT_EQ(out, expected);
            // Blocks are cut from the start of the preroll, not of the input, so both runs must
            // split at identical positions.
            EXPECT_EQ(withPreroll.blockStarts, plain.blockStarts);
            EXPECT_EQ(withPreroll.changeFrames, plain.changeFrames);
        }
    }
}

// Gives out its frames in order and counts them, so a test can see how far the
// loop reads ahead of what it has processed.
class CountingSource final : public FrameSource {
public:
    explicit CountingSource(std::uint64_t frames) : frames_(frames) {}
    std::uint32_t read(double* const* dest, std::uint32_t frames) override {
        // The source gives fewer frames than asked once it nears its end, and none once exhausted.
        // Values count from 1 to match the sink check.
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, frames_ - given));
        for (std::uint32_t i = 0; i < n; ++i) dest[0][i] = static_cast<double>(given + i + 1);
        given += n;
        return n;
    }
    std::uint64_t given = 0;

private:
    std::uint64_t frames_;
};

class CheckingSink final : public FrameSink {
public:
    void write(const double* const* src, std::uint32_t frames) override {
        pieces.push_back(frames);
        out.insert(out.end(), src[0], src[0] + frames);
    }
    std::vector<std::uint32_t> pieces;
    std::vector<double> out;
};

// Passes the input through, noting at each block how far the source has been
// read beyond the input processed so far.
class LookaheadWatch final : public BlockProcessor {
public:
    LookaheadWatch(const CountingSource& source, std::uint64_t preroll) : source_(source), preroll_(preroll) {}
    void processBlock(const double* const* in, double* const* out, std::uint32_t frames,
                      std::span<const ParamChange>) override {
        processed_ += frames;
        // This is the number of input frames processed, not counting preroll. The gap between it
        // and what the source has given is the read-ahead.
        const std::uint64_t inputDone = processed_ > preroll_ ? processed_ - preroll_ : 0;
        maxAhead = std::max(maxAhead, source_.given - std::min(source_.given, inputDone));
        std::copy_n(in[0], frames, out[0]);
    }
    std::uint64_t maxAhead = 0;

private:
    const CountingSource& source_;
    std::uint64_t preroll_;
    std::uint64_t processed_ = 0;
};

TEST(HostRenderLoop, StreamsWithOneBlockOfLookahead) {
    const std::uint64_t frames = 10007;
    const std::uint32_t block = 256;
    const std::uint64_t preroll = 512;
    CountingSource source(frames);
    CheckingSink sink;
    LookaheadWatch watch(source, preroll);
    // The announced length is wrong on purpose: the source decides where the input ends.
    const auto written =
        renderStream(watch, 1, source, sink, {{5000, {0, 1.0}}}, {block, 0, true, preroll}, frames + 500);
    EXPECT_EQ(written, frames);
    ASSERT_EQ(sink.out.size(), frames);
    for (std::uint64_t i = 0; i < frames; ++i) ASSERT_EQ(sink.out[i], static_cast<double>(i + 1)) << i;
    // The loop may read at most one block beyond what it has processed, and it writes to the sink
    // in pieces of at most one block.
    EXPECT_LE(watch.maxAhead, block);
    for (auto n : sink.pieces) EXPECT_LE(n, block);
}

}  // namespace
}  // namespace tovik::cli
