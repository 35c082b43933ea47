// Loops a sound through a plug-in for a live output: the output's real-time thread runs the
// plug-in here, from its first call (start_processing) on. Nothing in render allocates,
// locks or logs; everything it touches is made by the constructor.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "host/cli/audio_file.h"
#include "host/lib/audio_output/audio_output.h"
#include "host/lib/plugin_instance.h"

namespace tovik::cli {

class LivePlayer final : public host::AudioSource {
public:
    // The plug-in is active with at least maxFrames per block and as many channels as `loop`
    // has (one or two); `loop` plays as it is, at whatever rate the output runs.
    LivePlayer(host::PluginInstance& plugin, const AudioData& loop, std::uint32_t maxFrames);

    void render(std::uint32_t frames, float* const* out) noexcept override;

    // Read on any thread.
    std::uint64_t framesPlayed() const { return played_.load(std::memory_order_relaxed); }
    // The plug-in refused to start or reported a processing error; the output is silent since.
    bool failed() const { return failed_.load(std::memory_order_relaxed); }

private:
    void silence(std::uint32_t frames, float* const* out) noexcept;

    host::PluginInstance& plugin_;
    const AudioData& loop_;
    std::uint32_t maxFrames_;
    std::vector<std::vector<double>> in_, out_;
    std::vector<double*> inPtrs_, outPtrs_;
    clap_audio_buffer_t inBuffer_{};
    clap_audio_buffer_t outBuffer_{};
    clap_input_events_t noEvents_{};
    clap_output_events_t dropEvents_{};
    std::size_t position_ = 0;  // next frame of the loop
    bool started_ = false;
    std::atomic<std::uint64_t> played_{0};
    std::atomic<bool> failed_{false};
};

// The loop at another rate, by linear interpolation: good enough to listen through, and done
// once before playing.
AudioData resampleLinear(const AudioData& audio, int rate);

}  // namespace tovik::cli
