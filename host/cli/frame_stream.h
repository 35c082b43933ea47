// Planar audio passed along in pieces: where a render reads its input from and
// writes its output to, so that no stage needs the whole file.
#pragma once

#include <cstdint>
#include <vector>

namespace tovik::cli {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Writes up to `frames` frames into dest[c][0..frames), one pointer per
    // channel, and returns how many; fewer only when the input has ended.
    virtual std::uint32_t read(double* const* dest, std::uint32_t frames) = 0;
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void write(const double* const* src, std::uint32_t frames) = 0;
};

// Planar channels in memory, read from the start; they must outlive the source.
class MemorySource final : public FrameSource {
public:
    explicit MemorySource(const std::vector<std::vector<double>>& channels) : channels_(channels) {}
    std::uint32_t read(double* const* dest, std::uint32_t frames) override;

private:
    const std::vector<std::vector<double>>& channels_;
    std::size_t pos_ = 0;
};

// Appends what it is given to planar channels.
class MemorySink final : public FrameSink {
public:
    MemorySink(std::vector<std::vector<double>>& channels, std::size_t expectedFrames);
    void write(const double* const* src, std::uint32_t frames) override;

private:
    std::vector<std::vector<double>>& channels_;
};

}  // namespace tovik::cli
