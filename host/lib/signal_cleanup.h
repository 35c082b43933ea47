// What a signal that ends the process must not leave behind: temporary files and helper
// processes. Once the handlers are installed, SIGINT, SIGTERM and SIGHUP remove every
// registered file and stop every registered child, then end the process by the same signal
// (so its parent sees how it ended). The handler does only async-signal-safe work.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include <string>
#include <utility>

namespace tovik::host {

// Installs the handlers for the signals that are not ignored (a process started with nohup
// keeps ignoring SIGHUP). Call once, early, on the main thread.
void installSignalCleanup();

// Holds back the ending signals on this thread while it lives: a file created and then
// registered in its scope is never left behind by a signal that arrives between the two (the
// signal is delivered when this ends, and the handler then finds the file registered).
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    alignas(std::max_align_t) unsigned char saved_[128]{};  // the thread's previous signal mask (sigset_t), restored at the end
};

// One registered file or child, removed from the list again when this ends. Registration
// happens on the main thread; a full list (more than a few at once) registers nothing.
class SignalCleanup {
public:
    static SignalCleanup removeFile(const std::string& path);
    static SignalCleanup stopChild(pid_t pid);
    SignalCleanup() = default;
    ~SignalCleanup();
    SignalCleanup(SignalCleanup&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}
    SignalCleanup& operator=(SignalCleanup&& other) noexcept {
        if (this != &other) {
            SignalCleanup old(std::move(*this));  // lets go of this one's registration
            slot_ = std::exchange(other.slot_, -1);
        }
        return *this;
    }
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

private:
    explicit SignalCleanup(int slot) : slot_(slot) {}
    int slot_ = -1;
};

}  // namespace tovik::host
