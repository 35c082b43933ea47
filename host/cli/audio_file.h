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
#include "host/cli/output_file.h"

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

using AudioFileError = FileError;

// The sample rates a file may have to be played or rendered. The plug-in takes any positive
// rate, but below 8 kHz its 160 Hz band split and its spectrum's axis lose their sense, and
// above 768 kHz (the highest rate audio interfaces run at) a second of pre-roll alone runs
// for minutes; a header that claims such a rate is almost always damaged.
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 768000;

// Most bytes a saved state may have: Tovik's is 80, other plug-ins' are small too; a device
// or a wrong file named as a state is refused instead of read without end.
inline constexpr std::size_t kMaxStateBytes = 64 * 1024;

// Sample data beyond this size overflows the 32-bit sizes of WAV, AIFF and AU headers (4 GiB,
// less room for the header's other chunks).
inline constexpr std::uint64_t kClassicHeaderDataLimit = 0xFFFFFFFFull - 0x10000ull;

// A mono or stereo file open for reading from start to end; more channels, a rate outside
// kMinSampleRate..kMaxSampleRate, or a decode that ends before the frames the header announced
// (a damaged file) is an error.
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
// old one. The file must read back with every frame written before it is committed.
class AudioWriter final : public FrameSink {
public:
    AudioWriter(const std::string& path, int sampleRate, std::size_t channels, SampleFormat format,
                int container);  // throws AudioFileError
    ~AudioWriter() override;     // without commit(): the temporary file goes
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void write(const double* const* src, std::uint32_t frames) override;
    // Completes the temporary file and checks that it reads back whole; commit() then only
    // renames it. Throws AudioFileError.
    void finish();
    void commit();  // finish() when not done yet

    // Integer formats: samples that were beyond full scale and were clipped.
    std::uint64_t clippedSamples() const;
    // Samples that were NaN or infinite: written as 0 in integer formats, as they are in floats.
    std::uint64_t nonFiniteSamples() const;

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

// The container that holds `frames` frames of that shape: WAV becomes RF64 when its sample
// data passes `limit`; AIFF and AU, which have no such extension, throw AudioFileError then.
int containerForLength(int container, SampleFormat format, std::size_t channels, std::uint64_t frames,
                       std::uint64_t limit = kClassicHeaderDataLimit);

// Writes a whole file through AudioWriter.
void writeAudioFileAtomically(const std::string& path, const AudioData& audio, SampleFormat format,
                              int container);

// A saved state: at most kMaxStateBytes, else (and for a folder) AudioFileError.
std::vector<std::uint8_t> readBytes(const std::string& path);

}  // namespace tovik::cli
