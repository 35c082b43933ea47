// The block loop of a render: cuts the input into blocks, starts a new block
// exactly where a parameter change is due, and lines the output up with the
// input when the processor reports latency. It streams: only one block of
// input and output is held at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "host/cli/frame_stream.h"

namespace tovik::cli {

// A parameter change in the host's units (what CLAP param value events carry).
struct ParamChange {
    std::uint32_t paramId = 0;
    double value = 0.0;
};

struct TimedChange {
    std::uint64_t frame = 0;  // input frame where the change takes effect
    ParamChange change;
};

class BlockProcessor {
public:
    virtual ~BlockProcessor() = default;
    // changes apply at the block's first frame (event time 0).
    virtual void processBlock(const double* const* in, double* const* out, std::uint32_t frames,
                              std::span<const ParamChange> changes) = 0;
};

struct RenderOptions {
    std::uint32_t blockSize = 512;
    std::uint32_t latency = 0;
    // true: feed `latency` frames of silence after the input and drop the
    // first `latency` output frames, so output frame i belongs to input frame i.
    bool compensate = true;
    // Frames of silence processed before the input, their output dropped: the
    // output is the tail of a render of that silence followed by the input.
    // Blocks are cut from the start of the silence.
    std::uint64_t preroll = 0;
};

using ProgressFn = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Streams `channels` channels from source through the processor into sink and
// returns the number of frames written: the input's length, however many
// frames `expectedFrames` announced (that only scales the progress). Changes at
// or beyond the input's end are never applied. An empty input processes nothing.
std::uint64_t renderStream(BlockProcessor& processor, std::size_t channels, FrameSource& source, FrameSink& sink,
                           std::vector<TimedChange> changes, const RenderOptions& options,
                           std::uint64_t expectedFrames, const ProgressFn& progress = {});

// The same for an input held in memory: planar output of the input's length
// and channel count.
std::vector<std::vector<double>> renderThrough(BlockProcessor& processor,
                                               const std::vector<std::vector<double>>& input,
                                               std::vector<TimedChange> changes, const RenderOptions& options,
                                               const ProgressFn& progress = {});

}  // namespace tovik::cli
