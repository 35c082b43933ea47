/*
 * Reads and writes audio files through libsndfile for the tool. AudioReader opens a file, checks
 * its channel count, sample rate and that it holds all the data its header announces, then decodes
 * it in 4096-frame chunks into separate channel buffers of doubles, throwing AudioFileError when
 * the stream fails or ends short. AudioWriter gathers frames into one interleaved chunk (rounded
 * and clipped integers for s16/s24, doubles otherwise) and hands it to libsndfile when full,
 * writing through a PendingFile. finish() closes the file and reopens it to compare the frame
 * count, and commit() calls the pending file's commit only after that. The free functions wrap
 * these for whole buffers, pick the output container, and load a saved state of at most
 * kMaxStateBytes.
 */
#include "host/cli/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "host/cli/announced_length.h"

namespace tovik::cli {
namespace {

namespace fs = std::filesystem;

// Lets unique_ptr close the libsndfile handle on every exit path, including the throws in the
// reader's constructor after the open.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Frames per libsndfile call, for both reading and writing; the reader's and the writer's
// interleaved buffers each hold this many frames.
constexpr std::uint32_t kChunkFrames = 4096;

// Subtypes of 16 bits or fewer, and the compressed codecs listed, report S16; any subtype not
// listed, float included, reports F32.
SampleFormat formatForSubtype(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
        case SF_FORMAT_IMA_ADPCM:
        case SF_FORMAT_MS_ADPCM:
        case SF_FORMAT_GSM610: return SampleFormat::S16;
        case SF_FORMAT_PCM_24: return SampleFormat::S24;
        case SF_FORMAT_PCM_32:  // more bits than s24 holds: keep them in doubles
        case SF_FORMAT_DOUBLE: return SampleFormat::F64;
        default: return SampleFormat::F32;
    }
}

// The fallback after the switch is reached only for a value outside the four enumerators.
int subtypeFor(SampleFormat format) {
    switch (format) {
        case SampleFormat::F32: return SF_FORMAT_FLOAT;
        case SampleFormat::F64: return SF_FORMAT_DOUBLE;
        case SampleFormat::S16: return SF_FORMAT_PCM_16;
        case SampleFormat::S24: return SF_FORMAT_PCM_24;
    }
    return SF_FORMAT_FLOAT;
}

// A result of 0 marks a float format, and the writer uses it to pick its integer or double path.
int integerBits(SampleFormat format) {
    return format == SampleFormat::S16 ? 16 : format == SampleFormat::S24 ? 24 : 0;
}

// Rounds to the target resolution ourselves (libsndfile would truncate), so
// that reading an integer file and writing it back reproduces it exactly.
// The result is left-justified in 32 bits, as sf_write_int expects; values
// beyond full scale are clipped and counted.
int toLeftJustifiedInt(double x, int bits, std::uint64_t& clipped) {
    // Worked for 16 bits: scale is 32768, so 0.5 gives 16384, 1.0 gives 32768 and is clipped to
    // 32767, and -1.0 gives -32768 and is kept.
    const double scale = std::ldexp(1.0, bits - 1);
    double v = std::round(x * scale);
    if (!std::isfinite(v)) {  // counted by the writer as not finite, not as clipped
        v = 0.0;
    } else if (v < -scale) {
        v = -scale;
        ++clipped;
    } else if (v > scale - 1.0) {
        v = scale - 1.0;
        ++clipped;
    }
    // The product is formed in 64 bits: -32768 shifted by 16 is -2^31, which fits in int32, but
    // only once the value is already clipped to range.
    return static_cast<int>(static_cast<std::int32_t>(v) * (std::int64_t{1} << (32 - bits)));
}

// The path is wrapped as it is; quotes inside it are not escaped.
std::string inQuotes(const std::string& path) {
    std::string q(1, '\'');
    q += path;
    q += '\'';
    return q;
}

// libsndfile's messages carry a "System error : " or "Error : " prefix and a final full stop.
std::string sndfileError(SNDFILE* file) {
    // Given nullptr, sf_strerror reports the error of the last failed open, which is how the open
    // failures below get their text.
    std::string text = sf_strerror(file);
    for (const std::string prefix : {"System error : ", "Error : "})
        if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    return text;
}

// Bytes each stored sample takes in the output, used by containerForLength to estimate the size of
// the sample data.
int bytesPerSample(SampleFormat format) {
    switch (format) {
        case SampleFormat::S16: return 2;
        case SampleFormat::S24: return 3;
        case SampleFormat::F32: return 4;
        case SampleFormat::F64: return 8;
    }
    return 8;
}

// libmpg123 prints its notes on damaged streams to the standard error itself, a line each;
// what went wrong reaches the user as our one line instead. The tool reads files on one
// thread, with nothing else printing meanwhile.
class QuietStandardError {
public:
    // While the object lives, descriptor 2 points at the null device. The flush sends text already
    // buffered to the real standard error first. If dup, open or dup2 fails, restore runs at once,
    // so the process is never left without a standard error.
    explicit QuietStandardError(bool quiet) {
        if (!quiet) return;
        std::fflush(stderr);
        saved_ = ::dup(2);
#ifdef _WIN32
        const int null = ::open("NUL", O_WRONLY);
#else
        const int null = ::open("/dev/null", O_WRONLY);
#endif
        if (saved_ < 0 || null < 0 || ::dup2(null, 2) < 0) restore();
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() { restore(); }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    // Setting saved_ to -1 makes a second call a no-op, so a failed constructor followed by the
    // destructor neither restores twice nor closes twice.
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(std::exchange(saved_, -1));
    }
    int saved_ = -1;
};

// Bytes per sample of the encodings whose size is fixed; 0 for the others.
std::uint64_t encodedSampleBytes(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0;
    }
}

// A WAV, AIFF or AU file must hold all the sample data its header announces, as a FLAC
// stream must hold all its frames.
void requireWholeFile(const std::string& path, const SF_INFO& info) {
    // A FIFO or device has no length to compare, and reading its head here would take it from
    // the decoder.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    // Nothing is thrown when no announced size comes back, when the size cannot be read, or when
    // the data fits.
    const auto announced = announcedSampleData(path, info.format & SF_FORMAT_TYPEMASK);
    const std::uint64_t size = fs::file_size(path, ec);
    if (!announced || ec || announced->offset + announced->bytes <= size) return;
    // Example: a 16-bit stereo WAV whose data starts at byte 44 and is announced as 400000 bytes,
    // in a file of 200044 bytes, holds 200000 bytes, so with 4 bytes a frame the message reads
    // 50000 of the 100000 frames.
    const std::uint64_t held = size > announced->offset ? size - announced->offset : 0;
    const std::uint64_t perFrame = encodedSampleBytes(info.format & SF_FORMAT_SUBMASK) *
                                   static_cast<std::uint64_t>(info.channels);
    const std::string unit = perFrame != 0 ? " frames" : " bytes of samples";
    const std::uint64_t scale = perFrame != 0 ? perFrame : 1;
    throw AudioFileError("cannot read " + inQuotes(path) + ": it holds " + std::to_string(held / scale) + " of the " +
                         std::to_string(announced->bytes / scale) + unit +
                         " its header announces (the file is cut off or damaged)");
}

}  // namespace

// decoded counts the frames handed out so far and is compared with info.frames at the end to tell
// a short file; mpeg turns on the quieting of standard error around each read.
struct AudioReader::Impl {
    std::string path;
    SF_INFO info{};
    SndfilePtr file;
    std::vector<double> chunk;  // interleaved, as libsndfile reads
    std::uint64_t decoded = 0;
    bool mpeg = false;

    // A negative count or SF_COUNT_MAX is taken as an unknown length, so no early-end check is
    // made.
    bool lengthKnown() const { return info.frames >= 0 && info.frames < SF_COUNT_MAX; }
};

// Checks run in this order: open, channel count, sample-rate range, whole file. Each failure
// throws, and the handle is closed by its deleter.
AudioReader::AudioReader(const std::string& path) : impl_(std::make_unique<Impl>()) {
    Impl& r = *impl_;
    r.path = path;
    {
        const QuietStandardError quiet(true);  // the container is not known before this
        r.file.reset(sf_open(path.c_str(), SFM_READ, &r.info));
    }
    if (!r.file) throw AudioFileError("cannot read " + inQuotes(path) + ": " + sndfileError(nullptr));
    r.mpeg = (r.info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (r.info.channels < 1 || r.info.channels > 2)
        throw AudioFileError(inQuotes(path) + " has " + std::to_string(r.info.channels) +
                             " channels; only mono and stereo files can be rendered");
    if (r.info.samplerate < kMinSampleRate || r.info.samplerate > kMaxSampleRate)
        throw AudioFileError(inQuotes(path) + " is at " + std::to_string(r.info.samplerate) +
                             " Hz; sample rates from " + std::to_string(kMinSampleRate) + " to " +
                             std::to_string(kMaxSampleRate) + " Hz can be played");
    requireWholeFile(path, r.info);
    // Sized only after the channel check, so the chunk holds 4096 or 8192 doubles.
    r.chunk.resize(kChunkFrames * channels());
}

AudioReader::~AudioReader() = default;

int AudioReader::sampleRate() const { return impl_->info.samplerate; }
std::size_t AudioReader::channels() const { return static_cast<std::size_t>(impl_->info.channels); }
std::uint64_t AudioReader::frames() const {
    // A negative frame count reports as 0.
    return static_cast<std::uint64_t>(std::max<sf_count_t>(impl_->info.frames, 0));
}
SampleFormat AudioReader::format() const { return formatForSubtype(impl_->info.format & SF_FORMAT_SUBMASK); }
int AudioReader::container() const { return impl_->info.format & SF_FORMAT_TYPEMASK; }

// Fills dest[c][0..frames) for each channel; dest needs channels() pointers, each with room for
// frames. Fewer frames come back only at the end of the stream, and that end throws when
// libsndfile reports an error or the header's length is not reached.
std::uint32_t AudioReader::read(double* const* dest, std::uint32_t frames) {
    Impl& r = *impl_;
    const auto channels = static_cast<std::size_t>(r.info.channels);
    std::uint32_t done = 0;
    while (done < frames) {
        // Never more than the chunk holds, nor more than the caller still wants.
        const sf_count_t want = std::min(kChunkFrames, frames - done);
        sf_count_t got = 0;
        {
            const QuietStandardError quiet(r.mpeg);
            got = sf_readf_double(r.file.get(), r.chunk.data(), want);
        }
        if (got <= 0) break;
        // De-interleaves: for stereo, a chunk of L0 R0 L1 R1 puts L0 and L1 into dest[0] and R0
        // and R1 into dest[1], from offset done on.
        for (sf_count_t i = 0; i < got; ++i)
            for (std::size_t c = 0; c < channels; ++c)
                dest[c][done + i] = r.chunk[static_cast<std::size_t>(i) * channels + c];
        done += static_cast<std::uint32_t>(got);
        r.decoded += static_cast<std::uint64_t>(got);
    }
    if (done < frames) {
        // The end: where the header said it is, or the file is damaged.
        const bool failed = sf_error(r.file.get()) != SF_ERR_NO_ERROR;
        // Example: a header of 1000 frames with only 600 decoded throws "after 600 of its 1000
        // frames: the file ends early".
        const bool early = r.lengthKnown() && r.decoded < static_cast<std::uint64_t>(r.info.frames);
        if (failed || early) {
            std::string where = r.lengthKnown() ? " after " + std::to_string(r.decoded) + " of its " +
                                                      std::to_string(r.info.frames) + " frames"
                                                : " after " + std::to_string(r.decoded) + " frames";
            throw AudioFileError("cannot read " + inQuotes(r.path) + where + ": " +
                                 (failed ? sndfileError(r.file.get()) : "the file ends early (damaged?)"));
        }
    }
    return done;
}

// Appends 4096-frame reads until one comes back short: 10000 frames are read as 4096, 4096 and
// 1808. A length that is an exact multiple of 4096 ends with one read of 0.
LoadedAudio readAudioFile(const std::string& path) {
    AudioReader reader(path);
    LoadedAudio loaded;
    loaded.format = reader.format();
    loaded.container = reader.container();
    loaded.audio.sampleRate = reader.sampleRate();
    loaded.audio.channels.assign(reader.channels(), {});
    std::vector<double> block(kChunkFrames * reader.channels());
    std::vector<double*> ptrs;
    // Each channel gets its own slice of the block, starting at c times kChunkFrames, not
    // interleaved.
    for (std::size_t c = 0; c < reader.channels(); ++c) ptrs.push_back(block.data() + c * kChunkFrames);
    for (;;) {
        const std::uint32_t got = reader.read(ptrs.data(), kChunkFrames);
        for (std::size_t c = 0; c < reader.channels(); ++c)
            loaded.audio.channels[c].insert(loaded.audio.channels[c].end(), ptrs[c], ptrs[c] + got);
        if (got < kChunkFrames) break;
    }
    return loaded;
}

// The extension is matched without regard to case, so ".WAV" gives WAV. An unknown or missing
// extension gives fallbackContainer, or WAV when that is 0.
int containerForPath(const std::string& path, int fallbackContainer) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".wav" || ext == ".wave") return SF_FORMAT_WAV;
    if (ext == ".aif" || ext == ".aiff") return SF_FORMAT_AIFF;
    if (ext == ".flac") return SF_FORMAT_FLAC;
    if (ext == ".caf") return SF_FORMAT_CAF;
    if (ext == ".w64") return SF_FORMAT_W64;
    if (ext == ".rf64") return SF_FORMAT_RF64;
    if (ext == ".au" || ext == ".snd") return SF_FORMAT_AU;
    return fallbackContainer != 0 ? fallbackContainer : SF_FORMAT_WAV;
}

// The channel test comes first, so sf_format_check never sees fewer than one channel.
bool canWrite(int container, SampleFormat format, int channels, int sampleRate) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = container | subtypeFor(format);
    return channels >= 1 && sf_format_check(&info) != 0;
}

// The check divides the limit instead of multiplying frames, so it cannot overflow. With a limit
// of 2^32 bytes and S24 stereo (6 bytes a frame), 715827882 frames keep the container and one more
// switches WAV to RF64, while AIFF and AU throw; other containers are returned unchanged.
int containerForLength(int container, SampleFormat format, std::size_t channels, std::uint64_t frames,
                       std::uint64_t limit) {
    const std::uint64_t perFrame = static_cast<std::uint64_t>(bytesPerSample(format)) * channels;
    if (perFrame == 0 || frames <= limit / perFrame) return container;
    if (container == SF_FORMAT_WAV) return SF_FORMAT_RF64;
    if (container == SF_FORMAT_AIFF || container == SF_FORMAT_AU)
        throw AudioFileError(std::string("the output would hold more than 4 GiB of samples, more than ") +
                             (container == SF_FORMAT_AIFF ? "AIFF" : "AU") +
                             " can; write .wav (then RF64), .w64, .caf or .flac");
    return container;
}

struct AudioWriter::Impl {
    std::string path;
    int bits = 0;  // integer formats; 0 for floats
    std::size_t channels = 0;
    PendingFile temp;
    SndfilePtr file;  // closed before temp goes
    // One interleaved chunk, handed to libsndfile when full.
    std::vector<double> doubles;
    std::vector<int> ints;
    // held counts the frames in the current chunk; written counts only the frames already handed
    // to libsndfile.
    std::size_t held = 0;
    std::uint64_t clipped = 0;
    std::uint64_t written = 0;
    bool finished = false;
    std::uint64_t nonFinite = 0;

    explicit Impl(const std::string& target) : path(target), temp(target) {}

    // held is cleared only after a full write, and a short write throws with libsndfile's message.
    void flush() {
        if (held == 0) return;
        const auto n = static_cast<sf_count_t>(held);
        const sf_count_t written = bits != 0 ? sf_writef_int(file.get(), ints.data(), n)
                                             : sf_writef_double(file.get(), doubles.data(), n);
        if (written != n) throw AudioFileError("cannot write " + inQuotes(path) + ": " + sndfileError(file.get()));
        this->written += static_cast<std::uint64_t>(n);
        held = 0;
    }
};

// The format is checked before the Impl and its pending file exist, so an unsupported combination
// throws before any file is made. With SF_FALSE, sf_close leaves the descriptor open for the
// pending file to handle.
AudioWriter::AudioWriter(const std::string& path, int sampleRate, std::size_t channels, SampleFormat format,
                         int container) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = static_cast<int>(channels);
    info.format = container | subtypeFor(format);
    if (!canWrite(container, format, info.channels, info.samplerate))
        throw AudioFileError("cannot write " + inQuotes(path) + " as " + sampleFormatName(format) +
                             " in that file type");
    impl_ = std::make_unique<Impl>(path);
    Impl& w = *impl_;
    w.file.reset(sf_open_fd(w.temp.fd(), SFM_WRITE, &info, SF_FALSE));
    if (!w.file) throw AudioFileError("cannot write " + inQuotes(path) + ": " + sndfileError(nullptr));
    // The PEAK chunk of float files records the time of writing: without it the same render
    // is the same file, byte for byte, wherever and whenever it is made.
    sf_command(w.file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    w.bits = integerBits(format);
    w.channels = channels;
    // Only the buffer that matches the path chosen by bits is allocated.
    if (w.bits != 0)
        w.ints.resize(kChunkFrames * channels);
    else
        w.doubles.resize(kChunkFrames * channels);
}

AudioWriter::~AudioWriter() = default;

// Non-finite samples are counted for every format; integer formats write them as 0, while float
// formats pass them on as they are. Frames short of a full chunk stay held until the next write or
// finish.
void AudioWriter::write(const double* const* src, std::uint32_t frames) {
    Impl& w = *impl_;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::size_t at = w.held * w.channels;
        for (std::size_t c = 0; c < w.channels; ++c) {
            if (!std::isfinite(src[c][i])) ++w.nonFinite;
            if (w.bits != 0)
                w.ints[at + c] = toLeftJustifiedInt(src[c][i], w.bits, w.clipped);
            else
                w.doubles[at + c] = src[c][i];
        }
        if (++w.held == kChunkFrames) w.flush();
    }
}

// Returns at once once finished is set. Closing writes the header, and reopening the file by path
// compares the frames it reports with those written.
void AudioWriter::finish() {
    Impl& w = *impl_;
    if (w.finished) return;
    w.flush();
    // Closing writes the header; a failure here would leave a broken file.
    if (sf_close(w.file.release()) != 0) throw AudioFileError("cannot write " + inQuotes(w.path));
    w.temp.close();
    // A header whose sizes overflowed reads back short: never report such a file as written.
    SF_INFO info{};
    const SndfilePtr check(sf_open(w.temp.path().c_str(), SFM_READ, &info));
    if (!check || static_cast<std::uint64_t>(info.frames) != w.written)
        throw AudioFileError("cannot write " + inQuotes(w.path) + ": it would read back as " +
                             std::to_string(check ? info.frames : 0) + " frames, not the " +
                             std::to_string(w.written) + " written");
    w.finished = true;
}

// finish throws before the pending file's commit whenever the close or the read-back check fails.
void AudioWriter::commit() {
    finish();
    impl_->temp.commit();
}

// Clipping is counted only for integer formats; float formats pass values beyond full scale
// unchanged.
std::uint64_t AudioWriter::clippedSamples() const { return impl_->clipped; }
std::uint64_t AudioWriter::nonFiniteSamples() const { return impl_->nonFinite; }

// Each channel pointer moves n frames per chunk: 10000 frames go out as writes of 4096, 4096 and
// 1808. Every channel must hold audio.frames() samples.
void writeAudioFileAtomically(const std::string& path, const AudioData& audio, SampleFormat format,
                              int container) {
    AudioWriter writer(path, audio.sampleRate, audio.channels.size(), format, container);
    std::vector<const double*> ptrs;
    for (const auto& ch : audio.channels) ptrs.push_back(ch.data());
    for (std::size_t start = 0; start < audio.frames(); start += kChunkFrames) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(kChunkFrames, audio.frames() - start));
        writer.write(ptrs.data(), n);
        for (auto& p : ptrs) p += n;
    }
    writer.commit();
}

// Folders are rejected by name first. At most one byte beyond kMaxStateBytes is read, so an
// over-long file is found without reading it whole: a file of exactly the limit is accepted, and
// one of the limit plus 5 bytes reads limit plus 1 and is rejected.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw AudioFileError("cannot read " + inQuotes(path) + ": it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioFileError("cannot read " + inQuotes(path) + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes(kMaxStateBytes + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read sets eof and fail but not bad, so only bad() counts as an error.
    if (in.bad()) throw AudioFileError("cannot read " + inQuotes(path));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxStateBytes)
        throw AudioFileError(inQuotes(path) + " is not a saved state (longer than " +
                             std::to_string(kMaxStateBytes / 1024) + " KiB)");
    return bytes;
}

}  // namespace tovik::cli
