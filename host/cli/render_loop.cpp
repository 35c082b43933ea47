#include "host/cli/render_loop.h"

#include <algorithm>
#include <stdexcept>

namespace tovik::cli {

std::vector<std::vector<double>> renderThrough(BlockProcessor& processor,
                                               const std::vector<std::vector<double>>& input,
                                               std::vector<TimedChange> changes, const RenderOptions& options,
                                               const ProgressFn& progress) {
    if (options.blockSize == 0) throw std::invalid_argument("block size must be at least 1");
    const std::size_t channels = input.size();
    const std::uint64_t frames = channels == 0 ? 0 : input.front().size();
    const std::uint64_t skip = options.compensate ? options.latency : 0;
    const std::uint64_t total = frames == 0 ? 0 : frames + skip;

    std::vector<std::vector<double>> output(channels, std::vector<double>(frames, 0.0));
    std::vector<std::vector<double>> inBlock(channels, std::vector<double>(options.blockSize, 0.0));
    std::vector<std::vector<double>> outBlock(channels, std::vector<double>(options.blockSize, 0.0));
    std::vector<const double*> inPtrs(channels);
    std::vector<double*> outPtrs(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        inPtrs[c] = inBlock[c].data();
        outPtrs[c] = outBlock[c].data();
    }

    // Same-frame changes keep their command-line order.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TimedChange& a, const TimedChange& b) { return a.frame < b.frame; });
    std::size_t nextChange = 0;
    std::vector<ParamChange> due;

    std::uint64_t pos = 0;
    while (pos < total) {
        due.clear();
        while (nextChange < changes.size() && changes[nextChange].frame <= pos) {
            if (changes[nextChange].frame < frames) due.push_back(changes[nextChange].change);
            ++nextChange;
        }
        std::uint64_t end = std::min<std::uint64_t>(pos + options.blockSize, total);
        if (nextChange < changes.size() && changes[nextChange].frame < end) end = changes[nextChange].frame;
        const auto n = static_cast<std::uint32_t>(end - pos);

        for (std::size_t c = 0; c < channels; ++c) {
            const std::uint64_t available = pos < frames ? std::min<std::uint64_t>(n, frames - pos) : 0;
            if (available > 0)
                std::copy_n(input[c].begin() + static_cast<std::ptrdiff_t>(pos), available, inBlock[c].begin());
            std::fill(inBlock[c].begin() + static_cast<std::ptrdiff_t>(available),
                      inBlock[c].begin() + n, 0.0);
            std::fill_n(outBlock[c].begin(), n, 0.0);
        }
        processor.processBlock(inPtrs.data(), outPtrs.data(), n, due);

        // Output frame pos+i belongs to input frame pos+i-skip.
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t t = pos + i;
            if (t < skip) continue;
            for (std::size_t c = 0; c < channels; ++c) output[c][t - skip] = outBlock[c][i];
        }
        pos = end;
        if (progress) progress(pos, total);
    }
    return output;
}

}  // namespace tovik::cli
