// Waiting on the plug-in's watched file descriptors (poll on Linux). Windows has no such
// descriptors for a plug-in: there the wait ends on the thread's window messages or the time-out.
#pragma once

#include <vector>

#include "framework/clap/clap.h"

namespace tovik::host {

struct WatchedFd {
    int fd = -1;
    clap_posix_fd_flags_t wanted = 0;
    clap_posix_fd_flags_t ready = 0;  // set by waitFds
};

// Waits at most timeoutMs (0: only looks) until one of fds is ready; fills in `ready` and returns
// how many are.
int waitFds(std::vector<WatchedFd>& fds, int timeoutMs);

}  // namespace tovik::host
