#include <io.h>

#include <array>
#include <atomic>
#include <csignal>
#include <string>

#include "host/lib/signal_cleanup.h"

namespace tovik::host {
namespace {

// Ctrl-C and Ctrl-Break reach the C runtime's handler on a thread of their own; removing the
// files there is all that is needed (Windows has no helper processes to stop).
constexpr int kSlots = 8;
constexpr std::size_t kPathBytes = 1024;

struct Slot {
    std::atomic<int> used{0};
    char path[kPathBytes]{};
};

Slot gSlots[kSlots];

extern "C" void onEndingSignal(int sig) {
    for (Slot& slot : gSlots)
        if (slot.used.load(std::memory_order_acquire) != 0 && slot.path[0] != '\0') ::_unlink(slot.path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

int claim(const std::string& path) {
    if (path.empty() || path.size() >= kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = gSlots[i];
        if (slot.used.load(std::memory_order_relaxed) != 0) continue;
        path.copy(slot.path, path.size());
        slot.path[path.size()] = '\0';
        slot.used.store(1, std::memory_order_release);
        return i;
    }
    return -1;
}

}  // namespace

void installSignalCleanup() {
    for (const int sig : {SIGINT, SIGTERM, SIGBREAK}) std::signal(sig, &onEndingSignal);
}

// Ctrl-C's handler runs on a thread of its own: there is nothing to hold back on this one.
SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;

SignalCleanup SignalCleanup::removeFile(const std::string& path) { return SignalCleanup(claim(path)); }

SignalCleanup SignalCleanup::stopChild(pid_t) { return SignalCleanup(); }

SignalCleanup::~SignalCleanup() {
    if (slot_ < 0) return;
    Slot& slot = gSlots[slot_];
    slot.used.store(0, std::memory_order_release);
    slot.path[0] = '\0';
}

}  // namespace tovik::host
