#include "host/cli/audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

namespace tovik::cli {
namespace {

namespace fs = std::filesystem;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

constexpr sf_count_t kChunkFrames = 4096;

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
// The result is left-justified in 32 bits, as sf_write_int expects.
int toLeftJustifiedInt(double x, int bits) {
    const double scale = std::ldexp(1.0, bits - 1);
    double v = std::round(x * scale);
    if (!(v >= -scale)) v = std::isnan(v) ? 0.0 : -scale;
    if (v > scale - 1.0) v = scale - 1.0;
    return static_cast<int>(static_cast<std::int32_t>(v) * (std::int64_t{1} << (32 - bits)));
}

std::string quoted(const std::string& path) {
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
        fd_ = mkstemp(path_.data());
        if (fd_ < 0)
            throw AudioFileError("cannot create a file in " + quoted(dir.string()) + ": " + std::strerror(errno));
        // mkstemp makes the file private; give it the usual permissions.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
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
            if (rc != 0) throw AudioFileError("cannot write " + quoted(target) + ": " + std::strerror(errno));
        }
        if (std::rename(path_.c_str(), target.c_str()) != 0)
            throw AudioFileError("cannot write " + quoted(target) + ": " + std::strerror(errno));
        committed_ = true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace

LoadedAudio readAudioFile(const std::string& path) {
    SF_INFO info{};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) throw AudioFileError("cannot read " + quoted(path) + ": " + sndfileError(nullptr));
    if (info.channels < 1 || info.channels > 2)
        throw AudioFileError(quoted(path) + " has " + std::to_string(info.channels) +
                             " channels; only mono and stereo files can be rendered");
    if (info.samplerate <= 0) throw AudioFileError(quoted(path) + " has no valid sample rate");

    LoadedAudio loaded;
    loaded.format = formatForSubtype(info.format & SF_FORMAT_SUBMASK);
    loaded.container = info.format & SF_FORMAT_TYPEMASK;
    loaded.audio.sampleRate = info.samplerate;
    loaded.audio.channels.assign(static_cast<std::size_t>(info.channels), {});
    for (auto& ch : loaded.audio.channels) ch.reserve(static_cast<std::size_t>(std::max<sf_count_t>(info.frames, 0)));

    std::vector<double> chunk(static_cast<std::size_t>(kChunkFrames * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_double(file.get(), chunk.data(), kChunkFrames);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < info.channels; ++c)
                loaded.audio.channels[static_cast<std::size_t>(c)].push_back(
                    chunk[static_cast<std::size_t>(i * info.channels + c)]);
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        throw AudioFileError("cannot read " + quoted(path) + ": " + sndfileError(file.get()));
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

void writeAudioFileAtomically(const std::string& path, const AudioData& audio, SampleFormat format,
                              int container) {
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = static_cast<int>(audio.channels.size());
    info.format = container | subtypeFor(format);
    if (!canWrite(container, format, info.channels, info.samplerate))
        throw AudioFileError("cannot write " + quoted(path) + " as " + sampleFormatName(format) +
                             " in that file type");

    TempFile temp(path);
    {
        SndfilePtr file(sf_open_fd(temp.fd(), SFM_WRITE, &info, SF_FALSE));
        if (!file) throw AudioFileError("cannot write " + quoted(path) + ": " + sndfileError(nullptr));
        const int bits = integerBits(format);
        const std::size_t channels = audio.channels.size();
        const std::size_t frames = audio.frames();
        std::vector<double> doubles;
        std::vector<int> ints;
        for (std::size_t start = 0; start < frames; start += kChunkFrames) {
            const std::size_t n = std::min<std::size_t>(kChunkFrames, frames - start);
            sf_count_t written = 0;
            if (bits != 0) {
                ints.resize(n * channels);
                for (std::size_t i = 0; i < n; ++i)
                    for (std::size_t c = 0; c < channels; ++c)
                        ints[i * channels + c] = toLeftJustifiedInt(audio.channels[c][start + i], bits);
                written = sf_writef_int(file.get(), ints.data(), static_cast<sf_count_t>(n));
            } else {
                doubles.resize(n * channels);
                for (std::size_t i = 0; i < n; ++i)
                    for (std::size_t c = 0; c < channels; ++c) doubles[i * channels + c] = audio.channels[c][start + i];
                written = sf_writef_double(file.get(), doubles.data(), static_cast<sf_count_t>(n));
            }
            if (written != static_cast<sf_count_t>(n))
                throw AudioFileError("cannot write " + quoted(path) + ": " + sndfileError(file.get()));
        }
        // Closing writes the header; a failure here would leave a broken file.
        if (sf_close(file.release()) != 0) throw AudioFileError("cannot write " + quoted(path));
    }
    temp.commit(path);
}

void writeBytesAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    TempFile temp(path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(temp.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw AudioFileError("cannot write " + quoted(path) + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    temp.commit(path);
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioFileError("cannot read " + quoted(path) + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw AudioFileError("cannot read " + quoted(path));
    return bytes;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto ca = fs::weakly_canonical(a, ec1);
    const auto cb = fs::weakly_canonical(b, ec2);
    if (!ec1 && !ec2 && ca == cb) return true;
    struct stat sa{}, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void requireWritableLocation(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw UsageError("cannot write '" + path + "': it is a folder");
    const auto dir = std::filesystem::path(path).parent_path();
    if (!dir.empty() && !std::filesystem::is_directory(dir, ec))
        throw UsageError("cannot write '" + path + "': no folder '" + dir.string() + "'");
}

}  // namespace tovik::cli
