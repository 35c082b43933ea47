#include "host/cli/audio_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "framework/temp_file.h"

namespace tovik::cli {
namespace {

namespace fs = std::filesystem;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

constexpr std::uint32_t kChunkFrames = 4096;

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

int subtypeFor(SampleFormat format) {
    switch (format) {
        case SampleFormat::F32: return SF_FORMAT_FLOAT;
        case SampleFormat::F64: return SF_FORMAT_DOUBLE;
        case SampleFormat::S16: return SF_FORMAT_PCM_16;
        case SampleFormat::S24: return SF_FORMAT_PCM_24;
    }
    return SF_FORMAT_FLOAT;
}

int integerBits(SampleFormat format) {
    return format == SampleFormat::S16 ? 16 : format == SampleFormat::S24 ? 24 : 0;
}

// Rounds to the target resolution ourselves (libsndfile would truncate), so
// that reading an integer file and writing it back reproduces it exactly.
// The result is left-justified in 32 bits, as sf_write_int expects; values
// beyond full scale are clipped and counted.
int toLeftJustifiedInt(double x, int bits, std::uint64_t& clipped) {
    const double scale = std::ldexp(1.0, bits - 1);
    double v = std::round(x * scale);
    if (std::isnan(v)) {
        v = 0.0;
    } else if (v < -scale) {
        v = -scale;
        ++clipped;
    } else if (v > scale - 1.0) {
        v = scale - 1.0;
        ++clipped;
    }
    return static_cast<int>(static_cast<std::int32_t>(v) * (std::int64_t{1} << (32 - bits)));
}

std::string inQuotes(const std::string& path) {
    std::string q(1, '\'');
    q += path;
    q += '\'';
    return q;
}

// libsndfile's messages carry a "System error : " prefix and a final full stop.
std::string sndfileError(SNDFILE* file) {
    std::string text = sf_strerror(file);
    const std::string prefix = "System error : ";
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    return text;
}

class TempFile {
public:
    explicit TempFile(const std::string& target) {
        const fs::path t(target);
        const fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
        std::string name = t.filename().string();
        name.insert(0, 1, '.');
        name += ".tmp-XXXXXX";
        path_ = (dir / name).string();
        fd_ = OpenTempFile(path_);
        if (fd_ < 0)
            throw AudioFileError("cannot create a file in " + inQuotes(dir.string()) + ": " + std::strerror(errno));
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        if (!committed_) unlink(path_.c_str());
    }

    int releaseFd() { return std::exchange(fd_, -1); }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    void commit(const std::string& target) {
        if (fd_ >= 0) {
            const int rc = close(std::exchange(fd_, -1));
            if (rc != 0) throw AudioFileError("cannot write " + inQuotes(target) + ": " + std::strerror(errno));
        }
        if (!MoveFileOver(path_, target))
            throw AudioFileError("cannot write " + inQuotes(target) + ": " + std::strerror(errno));
        committed_ = true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace

struct AudioReader::Impl {
    std::string path;
    SF_INFO info{};
    SndfilePtr file;
    std::vector<double> chunk;  // interleaved, as libsndfile reads
};

AudioReader::AudioReader(const std::string& path) : impl_(std::make_unique<Impl>()) {
    Impl& r = *impl_;
    r.path = path;
    r.file.reset(sf_open(path.c_str(), SFM_READ, &r.info));
    if (!r.file) throw AudioFileError("cannot read " + inQuotes(path) + ": " + sndfileError(nullptr));
    if (r.info.channels < 1 || r.info.channels > 2)
        throw AudioFileError(inQuotes(path) + " has " + std::to_string(r.info.channels) +
                             " channels; only mono and stereo files can be rendered");
    if (r.info.samplerate <= 0) throw AudioFileError(inQuotes(path) + " has no valid sample rate");
    r.chunk.resize(kChunkFrames * channels());
}

AudioReader::~AudioReader() = default;

int AudioReader::sampleRate() const { return impl_->info.samplerate; }
std::size_t AudioReader::channels() const { return static_cast<std::size_t>(impl_->info.channels); }
std::uint64_t AudioReader::frames() const {
    return static_cast<std::uint64_t>(std::max<sf_count_t>(impl_->info.frames, 0));
}
SampleFormat AudioReader::format() const { return formatForSubtype(impl_->info.format & SF_FORMAT_SUBMASK); }
int AudioReader::container() const { return impl_->info.format & SF_FORMAT_TYPEMASK; }

std::uint32_t AudioReader::read(double* const* dest, std::uint32_t frames) {
    Impl& r = *impl_;
    const auto channels = static_cast<std::size_t>(r.info.channels);
    std::uint32_t done = 0;
    while (done < frames) {
        const sf_count_t want = std::min(kChunkFrames, frames - done);
        const sf_count_t got = sf_readf_double(r.file.get(), r.chunk.data(), want);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i)
            for (std::size_t c = 0; c < channels; ++c)
                dest[c][done + i] = r.chunk[static_cast<std::size_t>(i) * channels + c];
        done += static_cast<std::uint32_t>(got);
    }
    if (done < frames && sf_error(r.file.get()) != SF_ERR_NO_ERROR)
        throw AudioFileError("cannot read " + inQuotes(r.path) + ": " + sndfileError(r.file.get()));
    return done;
}

LoadedAudio readAudioFile(const std::string& path) {
    AudioReader reader(path);
    LoadedAudio loaded;
    loaded.format = reader.format();
    loaded.container = reader.container();
    loaded.audio.sampleRate = reader.sampleRate();
    loaded.audio.channels.assign(reader.channels(), {});
    std::vector<double> block(kChunkFrames * reader.channels());
    std::vector<double*> ptrs;
    for (std::size_t c = 0; c < reader.channels(); ++c) ptrs.push_back(block.data() + c * kChunkFrames);
    for (;;) {
        const std::uint32_t got = reader.read(ptrs.data(), kChunkFrames);
        for (std::size_t c = 0; c < reader.channels(); ++c)
            loaded.audio.channels[c].insert(loaded.audio.channels[c].end(), ptrs[c], ptrs[c] + got);
        if (got < kChunkFrames) break;
    }
    return loaded;
}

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

bool canWrite(int container, SampleFormat format, int channels, int sampleRate) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = container | subtypeFor(format);
    return channels >= 1 && sf_format_check(&info) != 0;
}

struct AudioWriter::Impl {
    std::string path;
    int bits = 0;  // integer formats; 0 for floats
    std::size_t channels = 0;
    TempFile temp;
    SndfilePtr file;  // closed before temp goes
    // One interleaved chunk, handed to libsndfile when full.
    std::vector<double> doubles;
    std::vector<int> ints;
    std::size_t held = 0;
    std::uint64_t clipped = 0;

    explicit Impl(const std::string& target) : path(target), temp(target) {}

    void flush() {
        if (held == 0) return;
        const auto n = static_cast<sf_count_t>(held);
        const sf_count_t written = bits != 0 ? sf_writef_int(file.get(), ints.data(), n)
                                             : sf_writef_double(file.get(), doubles.data(), n);
        if (written != n) throw AudioFileError("cannot write " + inQuotes(path) + ": " + sndfileError(file.get()));
        held = 0;
    }
};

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
    w.bits = integerBits(format);
    w.channels = channels;
    if (w.bits != 0)
        w.ints.resize(kChunkFrames * channels);
    else
        w.doubles.resize(kChunkFrames * channels);
}

AudioWriter::~AudioWriter() = default;

void AudioWriter::write(const double* const* src, std::uint32_t frames) {
    Impl& w = *impl_;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::size_t at = w.held * w.channels;
        for (std::size_t c = 0; c < w.channels; ++c) {
            if (w.bits != 0)
                w.ints[at + c] = toLeftJustifiedInt(src[c][i], w.bits, w.clipped);
            else
                w.doubles[at + c] = src[c][i];
        }
        if (++w.held == kChunkFrames) w.flush();
    }
}

void AudioWriter::commit() {
    Impl& w = *impl_;
    w.flush();
    // Closing writes the header; a failure here would leave a broken file.
    if (sf_close(w.file.release()) != 0) throw AudioFileError("cannot write " + inQuotes(w.path));
    w.temp.commit(w.path);
}

std::uint64_t AudioWriter::clippedSamples() const { return impl_->clipped; }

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

void writeBytesAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    TempFile temp(path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(temp.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw AudioFileError("cannot write " + inQuotes(path) + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    temp.commit(path);
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioFileError("cannot read " + inQuotes(path) + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AudioFileError("cannot read " + inQuotes(path));
    return bytes;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto ca = fs::weakly_canonical(a, ec1);
    const auto cb = fs::weakly_canonical(b, ec2);
    if (!ec1 && !ec2 && ca == cb) return true;
    return SameFile(a, b);
}

void requireWritableLocation(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw UsageError("cannot write '" + path + "': it is a folder");
    const auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty() && !std::filesystem::is_directory(dir, ec))
        throw UsageError("cannot write '" + path + "': no folder '" + dir.string() + "'");
}

}  // namespace tovik::cli
