/*
 * Runs jobs on one worker thread started by the constructor, and the submitter stays blocked until
 * its job ends. mutex_ guards the shared fields. wake_ rouses the worker, and done_ tells the
 * waiting side that startup or a job has finished.
 */
#include "host/lib/audio_thread.h"

#include <utility>

namespace tovik::host {

AudioThread::AudioThread() {
    thread_ = std::thread([this] { loop(); });
    std::unique_lock lock(mutex_);
    // Waits until the worker has stored its id, so isCurrent already answers correctly on the
    // first run.
    done_.wait(lock, [this] { return id_ != std::thread::id(); });
}

AudioThread::~AudioThread() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void AudioThread::run(const std::function<void()>& job) {
    // Handing a job over from the worker itself would leave it waiting forever on its own loop.
    if (isCurrent()) {
        job();
        return;
    }
    std::lock_guard submit(submit_);
    std::unique_lock lock(mutex_);
    job_ = &job;
    finished_ = false;
    error_ = nullptr;
    wake_.notify_one();
    done_.wait(lock, [this] { return finished_; });
    job_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void AudioThread::loop() {
    std::unique_lock lock(mutex_);
    id_ = std::this_thread::get_id();
    done_.notify_all();
    for (;;) {
        // The !finished_ test stops a finished job from running again before the submitter clears
        // job_.
        wake_.wait(lock, [this] { return quit_ || (job_ != nullptr && !finished_); });
        if (quit_) return;
        const auto* job = job_;
        lock.unlock();
        std::exception_ptr error;
        try {
            (*job)();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        error_ = error;
        finished_ = true;
        done_.notify_all();
    }
}

}  // namespace tovik::host
