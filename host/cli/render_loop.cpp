#include "host/cli/render_loop.h"

#include <algorithm>
#include <stdexcept>

namespace tovik::cli {
namespace {

// Planar frames with their per-channel pointers, for the processor's calls.
struct PlanarBuffer {
    std::vector<std::vector<double>> data;
    std::vector<double*> ptrs;

    PlanarBuffer(std::size_t channels, std::uint32_t frames) : data(channels, std::vector<double>(frames, 0.0)) {
        for (auto& ch : data) ptrs.push_back(ch.data());
    }
    void clear(std::uint32_t from, std::uint32_t to) {
        for (auto& ch : data) std::fill(ch.begin() + from, ch.begin() + to, 0.0);
    }
};

// Input read ahead of the block being processed, up to one block: before the
// loop commits to a block it knows whether the input goes on, so the blocks and
// the end come out as if the whole input had been there from the start.
class Lookahead {
public:
    Lookahead(FrameSource& source, std::size_t channels, std::uint32_t capacity)
        : source_(source), buffer_(channels, capacity), capacity_(capacity), at_(channels) {}

    // Tops the buffer up to a full block unless the input has ended.
    void fill() {
        while (!ended_ && held_ < capacity_) {
            for (std::size_t c = 0; c < at_.size(); ++c) at_[c] = buffer_.ptrs[c] + held_;
            const std::uint32_t want = capacity_ - held_;
            const std::uint32_t got = std::min(source_.read(at_.data(), want), want);
            held_ += got;
            if (got < want) ended_ = true;
        }
    }

    bool ended() const { return ended_; }
    std::uint32_t held() const { return held_; }
    // Input frames seen so far: taken plus held.
    std::uint64_t seen() const { return taken_ + held_; }

    // Moves the first n held frames to dest[c][offset..).
    void take(PlanarBuffer& dest, std::uint32_t offset, std::uint32_t n) {
        for (std::size_t c = 0; c < buffer_.data.size(); ++c) {
            auto& from = buffer_.data[c];
            std::copy_n(from.begin(), n, dest.data[c].begin() + offset);
            std::copy(from.begin() + n, from.begin() + held_, from.begin());
        }
        held_ -= n;
        taken_ += n;
    }

private:
    FrameSource& source_;
    PlanarBuffer buffer_;
    std::uint32_t capacity_;
    std::vector<double*> at_;
    std::uint32_t held_ = 0;
    std::uint64_t taken_ = 0;
    bool ended_ = false;
};

}  // namespace

std::uint64_t renderStream(BlockProcessor& processor, std::size_t channels, FrameSource& source, FrameSink& sink,
                           std::vector<TimedChange> changes, const RenderOptions& options,
                           std::uint64_t expectedFrames, const ProgressFn& progress) {
    if (options.blockSize == 0) throw std::invalid_argument("block size must be at least 1");
    const std::uint64_t preroll = options.preroll;
    const std::uint64_t skip = options.compensate ? options.latency : 0;
    // Output frames before this position belong to the silence or to the latency.
    const std::uint64_t firstKept = preroll + skip;
    const std::uint64_t expectedTotal = expectedFrames == 0 ? 0 : firstKept + expectedFrames;

    Lookahead ahead(source, channels, options.blockSize);
    ahead.fill();
    if (ahead.ended() && ahead.held() == 0) return 0;

    PlanarBuffer in(channels, options.blockSize);
    PlanarBuffer out(channels, options.blockSize);
    std::vector<const double*> kept(channels);

    // Same-frame changes keep their command-line order.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TimedChange& a, const TimedChange& b) { return a.frame < b.frame; });
    std::size_t nextChange = 0;
    std::vector<ParamChange> due;

    std::uint64_t pos = 0;  // counted from the first frame of the silence
    std::uint64_t written = 0;
    for (;;) {
        ahead.fill();
        // Known once the input has ended: the input, the silence and the latency.
        const std::uint64_t total = ahead.ended() ? firstKept + ahead.seen() : UINT64_MAX;
        if (pos >= total) break;

        due.clear();
        while (nextChange < changes.size() && preroll + changes[nextChange].frame <= pos) {
            if (changes[nextChange].frame < ahead.seen()) due.push_back(changes[nextChange].change);
            ++nextChange;
        }
        std::uint64_t end = std::min<std::uint64_t>(pos + options.blockSize, total);
        if (nextChange < changes.size() && preroll + changes[nextChange].frame < end)
            end = preroll + changes[nextChange].frame;
        const auto n = static_cast<std::uint32_t>(end - pos);

        // Silence before the input, then input (all there unless it has
        // ended: the lookahead holds a full block), then silence after it.
        const auto before = static_cast<std::uint32_t>(pos < preroll ? std::min<std::uint64_t>(preroll - pos, n) : 0);
        const std::uint32_t fromInput = std::min(n - before, ahead.held());
        in.clear(0, before);
        ahead.take(in, before, fromInput);
        in.clear(before + fromInput, n);
        out.clear(0, n);
        processor.processBlock(in.ptrs.data(), out.ptrs.data(), n, due);

        if (end > firstKept) {
            const auto from = static_cast<std::uint32_t>(pos < firstKept ? firstKept - pos : 0);
            for (std::size_t c = 0; c < channels; ++c) kept[c] = out.ptrs[c] + from;
            sink.write(kept.data(), n - from);
            written += n - from;
        }
        pos = end;
        if (progress) progress(pos, std::max(expectedTotal, pos));
    }
    return written;
}

std::vector<std::vector<double>> renderThrough(BlockProcessor& processor,
                                               const std::vector<std::vector<double>>& input,
                                               std::vector<TimedChange> changes, const RenderOptions& options,
                                               const ProgressFn& progress) {
    const std::size_t frames = input.empty() ? 0 : input.front().size();
    std::vector<std::vector<double>> output(input.size());
    MemorySource source(input);
    MemorySink sink(output, frames);
    renderStream(processor, input.size(), source, sink, std::move(changes), options, frames, progress);
    return output;
}

}  // namespace tovik::cli
