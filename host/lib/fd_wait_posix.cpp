/*
 * Turns the watched descriptors into one poll call and converts its results back into CLAP flags
 * in each entry's ready field.
 */
#include <poll.h>

#include <vector>

#include "host/lib/fd_wait.h"

namespace tovik::host {

int waitFds(std::vector<WatchedFd>& fds, int timeoutMs) {
    // A loop waits on a handful of descriptors many times a second: on the stack, not the heap.
    constexpr std::size_t kOnStack = 16;
    pollfd onStack[kOnStack];
    std::vector<pollfd> onHeap;
    pollfd* polls = onStack;
    // More than sixteen descriptors use a heap array of the same length instead.
    if (fds.size() > kOnStack) {
        onHeap.resize(fds.size());
        polls = onHeap.data();
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
        short events = 0;
        if (fds[i].wanted & CLAP_POSIX_FD_READ) events |= POLLIN;
        if (fds[i].wanted & CLAP_POSIX_FD_WRITE) events |= POLLOUT;
        polls[i] = {fds[i].fd, events, 0};
        fds[i].ready = 0;
    }
    // A timeout or a failed poll reports none ready; the ready fields were already cleared above.
    if (poll(polls, fds.size(), timeoutMs) <= 0) return 0;
    int count = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        clap_posix_fd_flags_t flags = 0;
        if (polls[i].revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
        if (polls[i].revents & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
        // Error, hang-up and invalid-descriptor results all count as CLAP_POSIX_FD_ERROR, even
        // when that flag was not wanted.
        if (polls[i].revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= CLAP_POSIX_FD_ERROR;
        fds[i].ready = flags;
        if (flags != 0) ++count;
    }
    return count;
}

}  // namespace tovik::host
