// Where live audio goes: a device (JACK, ALSA) or a clock. Each back-end owns the real-time
// thread that calls the source; the source fills planar float buffers and must neither
// allocate, lock nor log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tovik::host {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    // frames <= the output's maxFrames(); out holds channels() buffers of `frames` samples.
    virtual void render(std::uint32_t frames, float* const* out) noexcept = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // "JACK", "ALSA" or "no device"
    virtual const char* kind() const = 0;
    // A short account for the user: client or device name, rate, block size.
    virtual std::string describe() const = 0;
    virtual double sampleRate() const = 0;
    virtual std::uint32_t channels() const = 0;
    virtual std::uint32_t maxFrames() const = 0;
    // Starts calling source.render on the back-end's real-time thread. Throws HostError.
    virtual void start(AudioSource& source) = 0;
    // Returns once source.render is no longer called and will not be again.
    virtual void stop() = 0;
};

// Every back-end plays two channels.
inline constexpr std::uint32_t kOutputChannels = 2;

}  // namespace tovik::host
