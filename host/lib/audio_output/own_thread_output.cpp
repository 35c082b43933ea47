#include "host/lib/audio_output/own_thread_output.h"

#include <pthread.h>
#include <sched.h>

#include "host/lib/plugin_module.h"

namespace tovik::host {

OwnThreadOutput::~OwnThreadOutput() {
    // A derived back-end stops in its own destructor, while its device still exists; this is
    // the last resort for one that did not.
    stop();
}

void OwnThreadOutput::start(AudioSource& source) {
    if (thread_.joinable()) throw HostError("the audio output is already running");
    stopping_ = false;
    while (wake_.try_acquire()) {
    }
    thread_ = std::thread([this, &source] { feed(source, stopping_); });
    // Real-time scheduling needs a privilege most users lack; the thread runs either way.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &param);
}

void OwnThreadOutput::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    wake_.release();
    thread_.join();
}

bool OwnThreadOutput::waitUntil(std::chrono::steady_clock::time_point deadline) {
    return wake_.try_acquire_until(deadline);
}

}  // namespace tovik::host
