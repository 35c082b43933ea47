// Reading and writing audio files through libsndfile, as planar 64-bit samples.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/cli/args.h"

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

// Reads a mono or stereo file; more channels is an error.
LoadedAudio readAudioFile(const std::string& path);

// The container for an output path: from its extension, else the fallback.
int containerForPath(const std::string& path, int fallbackContainer);

// Whether libsndfile can write that combination.
bool canWrite(int container, SampleFormat format, int channels, int sampleRate);

// Writes to a temporary file beside path and renames it into place, so a
// failure leaves neither a partial file nor a changed old one.
void writeAudioFileAtomically(const std::string& path, const AudioData& audio, SampleFormat format,
                              int container);

// Same guarantee for plain bytes (saved plug-in state).
void writeBytesAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> readBytes(const std::string& path);

// Throws UsageError when path names a folder or lies in a folder that does not exist, so that
// nothing is computed for an output that cannot be written.
void requireWritableLocation(const std::string& path);

// True when both paths name the same file: same canonical path, or the same
// inode (hard links) when both exist.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace tovik::cli
