/*
 * Feeds a looped sound through a plug-in from an audio output's real-time callback. The
 * constructor sizes every buffer and builds the CLAP buffer and event structs once; render copies
 * the next stretch of the loop into the inputs, has the plug-in process it on the calling thread,
 * and converts the result to float. Processing starts on the first render, on that same thread.
 * played_ and failed_ are atomics that other threads read; once failed is set, every later call
 * outputs silence. resampleLinear brings a loop to the output's rate beforehand.
 */
#include "host/cli/live_player.h"

#include <algorithm>
#include <cmath>

namespace tovik::cli {

LivePlayer::LivePlayer(host::PluginInstance& plugin, const AudioData& loop, std::uint32_t maxFrames)
    : plugin_(plugin), loop_(loop), maxFrames_(maxFrames) {
    const std::size_t channels = loop.channels.size();
    // Sized for maxFrames per channel; render refuses larger blocks, so nothing grows on the
    // real-time thread.
    in_.assign(channels, std::vector<double>(maxFrames));
    out_.assign(channels, std::vector<double>(maxFrames));
    for (std::size_t c = 0; c < channels; ++c) {
        // Taken after every vector is sized; resizing in_ or out_ later would leave these pointers
        // dangling.
        inPtrs_.push_back(in_[c].data());
        outPtrs_.push_back(out_[c].data());
    }
    // Only data64 is set, so the plug-in sees double buffers, with latency and constant mask zero.
    inBuffer_ = {nullptr, inPtrs_.data(), static_cast<std::uint32_t>(channels), 0, 0};
    outBuffer_ = {nullptr, outPtrs_.data(), static_cast<std::uint32_t>(channels), 0, 0};
    // An input event list that always has size 0 and returns null for any index.
    noEvents_ = {nullptr, [](const clap_input_events_t*) -> std::uint32_t { return 0; },
                 [](const clap_input_events_t*, std::uint32_t) -> const clap_event_header_t* { return nullptr; }};
    // The editor's edits come out here; the plug-in holds the values already, and its state
    // is what the tool saves.
    dropEvents_ = {nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
}

// Clears all output channels, whatever the loop's channel count.
void LivePlayer::silence(std::uint32_t frames, float* const* out) noexcept {
    for (std::uint32_t c = 0; c < host::kOutputChannels; ++c) std::fill(out[c], out[c] + frames, 0.0f);
}

void LivePlayer::render(std::uint32_t frames, float* const* out) noexcept {
    // A block above maxFrames would overrun the buffers, and an empty loop would divide by zero in
    // the modulo below.
    if (failed() || frames > maxFrames_ || loop_.frames() == 0) {
        silence(frames, out);
        return;
    }
    if (!started_) {
        // started_ is a plain bool, which holds only while render is called from one thread.
        started_ = plugin_.startProcessingOnCaller();
        if (!started_) {
            failed_.store(true, std::memory_order_relaxed);
            silence(frames, out);
            return;
        }
    }
    const std::size_t length = loop_.frames();
    for (std::size_t c = 0; c < in_.size(); ++c) {
        // Each channel walks from the same position and wraps: with length 1000, position 900 and
        // 256 frames, it reads 900..999 then 0..155, and position_ becomes 156.
        std::size_t at = position_;
        for (std::uint32_t i = 0; i < frames; ++i) {
            in_[c][i] = loop_.channels[c][at];
            if (++at == length) at = 0;
        }
    }
    position_ = (position_ + frames) % length;

    clap_process_t data{};
    // Frames played so far: 0 on the first call, then rising by each processed block.
    data.steady_time = static_cast<std::int64_t>(played_.load(std::memory_order_relaxed));
    data.frames_count = frames;
    data.audio_inputs = &inBuffer_;
    data.audio_outputs = &outBuffer_;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = &noEvents_;
    data.out_events = &dropEvents_;
    if (plugin_.processOnCaller(data) == CLAP_PROCESS_ERROR) {
        failed_.store(true, std::memory_order_relaxed);
        silence(frames, out);
        return;
    }
    // A mono plug-in plays on both sides.
    for (std::uint32_t c = 0; c < host::kOutputChannels; ++c) {
        // Mono output (out_.size() 1) maps c = 1 to min(1, 0) = 0, copying the one channel to both
        // sides.
        const double* from = out_[std::min<std::size_t>(c, out_.size() - 1)].data();
        for (std::uint32_t i = 0; i < frames; ++i) out[c][i] = static_cast<float>(from[i]);
    }
    // Counts only blocks the plug-in processed without error.
    played_.fetch_add(frames, std::memory_order_relaxed);
}

AudioData resampleLinear(const AudioData& audio, int rate) {
    AudioData out;
    out.sampleRate = rate;
    const std::size_t length = audio.frames();
    // An empty loop or an unchanged rate returns the channels unchanged, at the new rate value.
    if (length == 0 || rate == audio.sampleRate) {
        out.channels = audio.channels;
        return out;
    }
    const double step = double(audio.sampleRate) / rate;
    // The last read position stays within the source: 441 frames from 44100 to 48000 Hz give step
    // 0.91875 and floor(440 / 0.91875) + 1 = 479 frames, the last read at 439.16.
    const auto frames = static_cast<std::size_t>(std::floor(double(length - 1) / step)) + 1;
    for (const auto& channel : audio.channels) {
        std::vector<double> resampled(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const double at = double(i) * step;
            const auto j = static_cast<std::size_t>(at);
            const double t = at - double(j);
            // The last source frame has no successor and is held.
            const double next = j + 1 < length ? channel[j + 1] : channel[j];
            resampled[i] = channel[j] + (next - channel[j]) * t;
        }
        out.channels.push_back(std::move(resampled));
    }
    return out;
}

}  // namespace tovik::cli
