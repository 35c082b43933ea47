/*
 * Opens an ALSA playback device as interleaved two-channel float at the asked rate and feeds it
 * from OwnThreadOutput's thread. Each period the source renders into planar buffers, which are
 * interleaved and written with blocking writes until the whole period is taken. The open itself is
 * non-blocking, so a busy device fails at once.
 */
#include "host/lib/audio_output/alsa_output.h"

#include <cmath>
#include <vector>

#include "host/lib/audio_output/alsa_api.h"
#include "host/lib/audio_output/own_thread_output.h"

namespace tovik::host {
namespace {

// About 10 ms per write, 40 ms queued: short enough that an edit is heard at once.
constexpr unsigned kLatencyMicroseconds = 40000;

// ALSA reports every failed probe of its configuration on stderr; we report one line ourselves.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput final : public OwnThreadOutput {
public:
    AlsaOutput(const AlsaApi& alsa, snd_pcm_t* pcm, std::string device, double rate, std::uint32_t period)
        : alsa_(alsa), pcm_(pcm), device_(std::move(device)), rate_(rate), period_(period),
          planar_(kOutputChannels, std::vector<float>(period)), interleaved_(std::size_t(period) * kOutputChannels) {
        // One pointer per planar channel buffer; planar_ is not resized after this, so the
        // pointers stay valid for render().
        for (auto& b : planar_) pointers_.push_back(b.data());
    }
    ~AlsaOutput() override {
        // The thread is stopped before the handle is dropped and closed, so no write is in flight
        // when pcm_ goes away.
        stop();
        alsa_.pcm_drop(pcm_);
        alsa_.pcm_close(pcm_);
    }

    const char* kind() const override { return "ALSA"; }
    std::string describe() const override {
        return "ALSA (device " + device_ + ", " + std::to_string(std::lround(rate_)) + " Hz, " +
               std::to_string(period_) + " frames)";
    }
    double sampleRate() const override { return rate_; }
    std::uint32_t channels() const override { return kOutputChannels; }
    std::uint32_t maxFrames() const override { return period_; }

private:
    void feed(AudioSource& source, const std::atomic<bool>& stopping) override {
        while (!stopping.load(std::memory_order_relaxed)) {
            source.render(period_, pointers_.data());
            // Frame i of channel c lands at i*2+c, e.g. frame 3 of the right channel at index 7.
            for (std::uint32_t i = 0; i < period_; ++i)
                for (std::uint32_t c = 0; c < kOutputChannels; ++c)
                    interleaved_[std::size_t(i) * kOutputChannels + c] = planar_[c][i];
            const float* at = interleaved_.data();
            snd_pcm_uframes_t left = period_;
            while (left > 0 && !stopping.load(std::memory_order_relaxed)) {
                // A write may take fewer frames than asked; the loop advances by what was taken
                // and writes the rest.
                const snd_pcm_sframes_t n = alsa_.pcm_writei(pcm_, at, left);
                if (n < 0) {
                    // An underrun or a suspend: start the stream again and go on.
                    if (alsa_.pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return;
                    continue;
                }
                left -= static_cast<snd_pcm_uframes_t>(n);
                at += n * kOutputChannels;
            }
        }
    }

    const AlsaApi& alsa_;
    snd_pcm_t* pcm_;
    std::string device_;
    double rate_;
    std::uint32_t period_;
    std::vector<std::vector<float>> planar_;
    std::vector<float> interleaved_;
    std::vector<float*> pointers_;
};

}  // namespace

std::unique_ptr<AudioOutput> openAlsaOutput(const std::string& device, double sampleRate, std::string& why) {
    const AlsaApi* api = alsaApi(why);
    if (api == nullptr) return nullptr;
    const AlsaApi& alsa = *api;
    alsa.lib_error_set_handler(&quietAlsa);
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a busy device answers at once instead of holding the tool up.
    int err = alsa.pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        why = alsa.strerror(err);
        return nullptr;
    }
    snd_pcm_uframes_t buffer = 0, period = 0;
    // Back to blocking mode, so the writes in feed wait for room in the buffer.
    err = alsa.pcm_nonblock(pcm, 0);
    if (err >= 0)
        err = alsa.pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT, SND_PCM_ACCESS_RW_INTERLEAVED, kOutputChannels,
                                 static_cast<unsigned>(std::lround(sampleRate)), 1, kLatencyMicroseconds);
    if (err >= 0) err = alsa.pcm_get_params(pcm, &buffer, &period);
    // A zero period would leave feed looping without writing anything, so it counts as an error.
    if (err >= 0 && period == 0) err = -EINVAL;
    if (err < 0) {
        why = alsa.strerror(err);
        // No AlsaOutput owns the handle yet, so it is closed here.
        alsa.pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaOutput>(alsa, pcm, device, sampleRate, static_cast<std::uint32_t>(period));
}

}  // namespace tovik::host
