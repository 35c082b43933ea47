// The part of an output that feeds the device from a thread of its own (ALSA, the clock):
// start and stop of that thread, at real-time priority when the system grants it.
#pragma once

#include <atomic>
#include <chrono>
#include <semaphore>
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

    // For feed(): waits until `deadline` or until stop() is called, whichever comes first, so
    // that a long wait (a block at a low rate lasts minutes) never holds up stop(). Takes no
    // lock. True when stop() ended the wait.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);

private:
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::binary_semaphore wake_{0};
};

}  // namespace tovik::host
