// The host's audio thread: a worker that runs submitted jobs one at a time, so
// that process and reset really run on a thread other than the main thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tovik::host {

class AudioThread {
public:
    AudioThread();
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    // Runs job on the audio thread and waits for it; runs it directly when
    // already there. Exceptions are carried back to the caller.
    void run(const std::function<void()>& job);

    bool isCurrent() const { return std::this_thread::get_id() == id_; }
    std::thread::id id() const { return id_; }

private:
    void loop();

    std::mutex submit_;  // one job at a time, whoever submits
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* job_ = nullptr;
    std::exception_ptr error_;
    bool finished_ = false;
    bool quit_ = false;
    std::thread::id id_;
    std::thread thread_;
};

}  // namespace tovik::host
