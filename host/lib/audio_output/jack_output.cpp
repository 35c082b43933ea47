/*
 * Opens a JACK client without starting a server and registers two output ports and a process
 * callback; start() then activates it and connects the ports to physical playback inputs. JACK's
 * thread calls process(), which hands the port buffers to the source in slices no longer than
 * maxFrames_, so a block larger than the source expects still arrives in allowed sizes. The client
 * is closed when the output is destroyed, after stop().
 */
#include "host/lib/audio_output/jack_output.h"

#include <algorithm>
#include <array>

#include "host/lib/audio_output/jack_api.h"
#include "host/lib/plugin_module.h"

namespace tovik::host {
namespace {

// JACK may grow its block while we run; larger blocks reach the source in pieces of this.
constexpr std::uint32_t kMinMaxFrames = 4096;

// JACK reports a missing server on stderr at length; we report one line ourselves.
void quietJack(const char*) {}

class JackOutput final : public AudioOutput {
public:
    JackOutput(const JackApi& jack, jack_client_t* client) : jack_(jack), client_(client) {}
    ~JackOutput() override {
        stop();
        jack_.client_close(client_);
    }

    bool registerPorts(std::string& why) {
        for (std::uint32_t c = 0; c < kOutputChannels; ++c) {
            const std::string name = "out_" + std::to_string(c + 1);
            // The ports are named out_1 and out_2.
            ports_[c] = jack_.port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            if (ports_[c] == nullptr) {
                why = "cannot register the JACK port " + name;
                return false;
            }
        }
        // The comma expression sets why and yields false only when the callback is refused.
        return jack_.set_process_callback(client_, &JackOutput::process, this) == 0 ||
               (why = "JACK refused the process callback", false);
    }

    const char* kind() const override { return "JACK"; }
    std::string describe() const override {
        return "JACK (client " + std::string(jack_.get_client_name(client_)) + ", " +
               std::to_string(jack_.get_sample_rate(client_)) + " Hz, " +
               std::to_string(jack_.get_buffer_size(client_)) + " frames)";
    }
    double sampleRate() const override { return jack_.get_sample_rate(client_); }
    std::uint32_t channels() const override { return kOutputChannels; }
    // At least 4096: a 256-frame server block still reports 4096, so a later growth of the block
    // up to 4096 needs no slicing.
    std::uint32_t maxFrames() const override { return std::max(kMinMaxFrames, jack_.get_buffer_size(client_)); }

    void start(AudioSource& source) override {
        // Captured before activation, so process() slices by the same value that maxFrames() gave
        // at start.
        maxFrames_ = maxFrames();
        source_ = &source;
        if (jack_.activate(client_) != 0) throw HostError("JACK refused to activate our client");
        active_ = true;
        connectToPlayback();
    }

    void stop() override {
        if (!active_) return;
        jack_.deactivate(client_);  // returns after the last process callback
        active_ = false;
    }

private:
    // Where there are speakers, they play; without physical ports the ports stay open for others.
    void connectToPlayback() {
        const char** targets = jack_.get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                              JackPortIsPhysical | JackPortIsInput);
        if (targets == nullptr) return;
        // Connects out_1 and out_2 to the first two physical inputs, or to fewer when fewer exist.
        for (std::uint32_t c = 0; c < kOutputChannels && targets[c] != nullptr; ++c)
            jack_.connect(client_, jack_.port_name(ports_[c]), targets[c]);
        jack_.free(targets);
    }

    static int process(jack_nframes_t frames, void* self) {
        auto& out = *static_cast<JackOutput*>(self);
        std::array<float*, kOutputChannels> buffers{};
        for (std::uint32_t c = 0; c < kOutputChannels; ++c)
            buffers[c] = static_cast<float*>(out.jack_.port_get_buffer(out.ports_[c], frames));
        for (jack_nframes_t done = 0; done < frames;) {
            // A block of 8192 with maxFrames_ at 4096 is rendered as two slices of 4096, each at
            // its own offset in the port buffers.
            const std::uint32_t n = std::min<std::uint32_t>(frames - done, out.maxFrames_);
            std::array<float*, kOutputChannels> piece{};
            for (std::uint32_t c = 0; c < kOutputChannels; ++c) piece[c] = buffers[c] + done;
            out.source_->render(n, piece.data());
            done += n;
        }
        return 0;
    }

    const JackApi& jack_;
    jack_client_t* client_;
    std::array<jack_port_t*, kOutputChannels> ports_{};
    AudioSource* source_ = nullptr;
    std::uint32_t maxFrames_ = kMinMaxFrames;
    bool active_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> openJackOutput(const std::string& clientName, std::string& why) {
    const JackApi* api = jackApi(why);
    if (api == nullptr) return nullptr;
    const JackApi& jack = *api;
    jack.set_error_function(&quietJack);
    jack.set_info_function(&quietJack);
    jack_status_t status{};
    jack_client_t* client = jack.client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        // JackServerFailed in the status means no server answered; any other failure is reported
        // as a refusal.
        why = (status & JackServerFailed) ? "no JACK server is running" : "JACK refused a client";
        return nullptr;
    }
    auto out = std::make_unique<JackOutput>(jack, client);
    // On failure the JackOutput is destroyed here, which closes the client; stop() does nothing,
    // since it was never activated.
    if (!out->registerPorts(why)) return nullptr;
    return out;
}

}  // namespace tovik::host
