/*
 * Tries JACK, then ALSA's default device, then the silent clock, and returns the first that opens;
 * only the clock comes with a notice, which gathers why the other two failed.
 */
#include "host/lib/audio_output/choose_output.h"

#include "host/lib/audio_output/alsa_output.h"
#include "host/lib/audio_output/jack_output.h"
#include "host/lib/audio_output/paced_output.h"

namespace tovik::host {

OutputChoice openLiveOutput(double preferredRate, const std::string& clientName) {
    std::string jackWhy, alsaWhy;
    if (auto jack = openJackOutput(clientName, jackWhy)) return {std::move(jack), {}};
    if (auto alsa = openAlsaOutput("default", preferredRate, alsaWhy)) return {std::move(alsa), {}};
    return {openPacedOutput(preferredRate),
            "no audio device (" + jackWhy + "; ALSA default device: " + alsaWhy +
                "): playing silently in real time"};
}

}  // namespace tovik::host
