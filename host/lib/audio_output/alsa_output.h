// An ALSA playback device, fed from a thread of ours with blocking writes.
#pragma once

#include <memory>
#include <string>

#include "host/lib/audio_output/audio_output.h"

namespace tovik::host {

// Null when the device cannot be opened at that rate; `why` then says what ALSA answered.
// ALSA converts the rate when the hardware lacks it, so the output runs at `sampleRate`.
std::unique_ptr<AudioOutput> openAlsaOutput(const std::string& device, double sampleRate, std::string& why);

}  // namespace tovik::host
