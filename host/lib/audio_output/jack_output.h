// A JACK client with two output ports, connected to the system's playback ports. JACK's own
// thread calls the source; the server's rate and block size rule.
#pragma once

#include <memory>
#include <string>

#include "host/lib/audio_output/audio_output.h"

namespace tovik::host {

// Null when no JACK server runs (none is started); `why` then says what JACK answered.
std::unique_ptr<AudioOutput> openJackOutput(const std::string& clientName, std::string& why);

}  // namespace tovik::host
