#include "host/lib/signal_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tovik::host {
namespace {

// The handler can only read what lies in fixed storage: a few slots, each published by an
// atomic flag after its contents are written.
constexpr int kSlots = 8;

struct Slot {
    std::atomic<int> used{0};
    pid_t pid = -1;         // a child to stop, or -1
    char path[PATH_MAX]{};  // a file to remove, or empty
};

Slot gSlots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onEndingSignal(int sig) {
    const int savedErrno = errno;
    for (Slot& slot : gSlots) {
        if (slot.used.load(std::memory_order_acquire) == 0) continue;
        if (slot.path[0] != '\0') ::unlink(slot.path);
        if (slot.pid > 0) ::kill(slot.pid, SIGTERM);
    }
    // End as the signal would have: default action, raised again (delivered on return).
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    errno = savedErrno;
}

int claim(const std::string& path, pid_t pid) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = gSlots[i];
        if (slot.used.load(std::memory_order_relaxed) != 0) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.pid = pid;
        slot.used.store(1, std::memory_order_release);
        return i;
    }
    return -1;
}

}  // namespace

void installSignalCleanup() {
    for (const int sig : kSignals) {
        struct sigaction old{};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa{};
        sa.sa_handler = &onEndingSignal;
        sigemptyset(&sa.sa_mask);
        for (const int other : kSignals) sigaddset(&sa.sa_mask, other);
        ::sigaction(sig, &sa, nullptr);
    }
}

SignalsHeld::SignalsHeld() {
    static_assert(sizeof(sigset_t) <= sizeof(saved_));
    sigset_t ending;
    sigemptyset(&ending);
    for (const int sig : kSignals) sigaddset(&ending, sig);
    pthread_sigmask(SIG_BLOCK, &ending, reinterpret_cast<sigset_t*>(saved_));
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr); }

SignalCleanup SignalCleanup::removeFile(const std::string& path) { return SignalCleanup(claim(path, -1)); }

SignalCleanup SignalCleanup::stopChild(pid_t pid) { return SignalCleanup(claim({}, pid)); }

SignalCleanup::~SignalCleanup() {
    if (slot_ < 0) return;
    Slot& slot = gSlots[slot_];
    slot.used.store(0, std::memory_order_release);
    slot.pid = -1;
    slot.path[0] = '\0';
}

}  // namespace tovik::host
