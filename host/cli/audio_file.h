// Reading and writing audio files through libsndfile, as planar 64-bit samples,
// whole or block by block.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/cli/args.h"
#include "host/cli/frame_stream.h"

namespace tovik::cli {

struct AudioData {
    int sampleRate = 48000;
    std::vector<std::vector<double>> channels;  // planar, all of equal length

    std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

struct LoadedAudio {
    AudioData audio;
    SampleFormat format = SampleFormat::F32;  // the closest of ours to the file's encoding
    int container = 0;                        // libsndfile major format (SF_FORMAT_WAV, ...)
};

// A file that cannot be read or written; the message is one line for the user.
struct AudioFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A mono or stereo file open for reading from start to end; more channels is an error.
class AudioReader final : public FrameSource {
public:
    explicit AudioReader(const std::string& path);  // throws AudioFileError
    ~AudioReader() override;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int sampleRate() const;
    std::size_t channels() const;
    std::uint64_t frames() const;  // as the file's header announces
    SampleFormat format() const;   // the closest of ours to the file's encoding
    int container() const;         // libsndfile major format (SF_FORMAT_WAV, ...)

    std::uint32_t read(double* const* dest, std::uint32_t frames) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A file written block by block to a temporary file beside path, renamed into
// place by commit(), so a failure leaves neither a partial file nor a changed
// old one.
class AudioWriter final : public FrameSink {
public:
    AudioWriter(const std::string& path, int sampleRate, std::size_t channels, SampleFormat format,
                int container);  // throws AudioFileError
    ~AudioWriter() override;     // without commit(): the temporary file goes
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void write(const double* const* src, std::uint32_t frames) override;
    void commit();

    // Integer formats: samples that were beyond full scale and were clipped.
    std::uint64_t clippedSamples() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads a whole mono or stereo file.
LoadedAudio readAudioFile(const std::string& path);

// The container for an output path: from its extension, else the fallback.
int containerForPath(const std::string& path, int fallbackContainer);

// Whether libsndfile can write that combination.
bool canWrite(int container, SampleFormat format, int channels, int sampleRate);

// Writes a whole file through AudioWriter.
void writeAudioFileAtomically(const std::string& path, const AudioData& audio, SampleFormat format,
                              int container);

// Plain bytes (saved plug-in state), with AudioWriter's guarantee.
void writeBytesAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> readBytes(const std::string& path);

// Throws UsageError when path names a folder or lies in a folder that does not exist, so that
// nothing is computed for an output that cannot be written.
void requireWritableLocation(const std::string& path);

// True when both paths name the same file: same canonical path, or the same
// inode (hard links) when both exist.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace tovik::cli
