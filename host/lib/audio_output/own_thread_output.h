// The part of an output that feeds the device from a thread of its own (ALSA, the clock):
// start and stop of that thread, at real-time priority when the system grants it.
#pragma once

#include <atomic>
#include <thread>

#include "host/lib/audio_output/audio_output.h"

namespace tovik::host {

class OwnThreadOutput : public AudioOutput {
public:
    ~OwnThreadOutput() override;
    void start(AudioSource& source) override;
    void stop() override;

protected:
    // Runs on the thread until `stopping` is set; returns soon after (within a block).
    virtual void feed(AudioSource& source, const std::atomic<bool>& stopping) = 0;

private:
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace tovik::host
