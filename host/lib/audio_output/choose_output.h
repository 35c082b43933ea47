// The output a live tool plays to: JACK when a server runs, else the default ALSA device,
// else the clock without sound.
#pragma once

#include <memory>
#include <string>

#include "host/lib/audio_output/audio_output.h"

namespace tovik::host {

struct OutputChoice {
    std::unique_ptr<AudioOutput> output;
    std::string notice;  // set when nothing will be heard: one line for the user
};

// preferredRate is asked of ALSA and the clock; JACK runs at its server's rate.
OutputChoice openLiveOutput(double preferredRate, const std::string& clientName);

}  // namespace tovik::host
