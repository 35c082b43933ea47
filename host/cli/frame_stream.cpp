/*
 * MemorySource and MemorySink implement the frame stream interfaces over planar channels held by
 * reference. The source hands out successive slices starting from a read position, and the sink
 * appends whatever it is given.
 */
#include "host/cli/frame_stream.h"

#include <algorithm>

namespace tovik::cli {

std::uint32_t MemorySource::read(double* const* dest, std::uint32_t frames) {
    const std::size_t total = channels_.empty() ? 0 : channels_.front().size();
    // The length of the first channel stands for all of them; once pos_ reaches it, the read
    // returns 0.
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(frames, total - pos_));
    for (std::size_t c = 0; c < channels_.size(); ++c)
        std::copy_n(channels_[c].begin() + static_cast<std::ptrdiff_t>(pos_), n, dest[c]);
    pos_ += n;
    return n;
}

MemorySink::MemorySink(std::vector<std::vector<double>>& channels, std::size_t expectedFrames)
    : channels_(channels) {
    // Reserves room beyond the current size, so that expectedFrames can be appended without
    // reallocating.
    for (auto& ch : channels_) ch.reserve(ch.size() + expectedFrames);
}

void MemorySink::write(const double* const* src, std::uint32_t frames) {
    for (std::size_t c = 0; c < channels_.size(); ++c) channels_[c].insert(channels_[c].end(), src[c], src[c] + frames);
}

}  // namespace tovik::cli
