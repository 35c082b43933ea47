#include <poll.h>

#include "host/lib/fd_wait.h"

namespace tovik::host {

int waitFds(std::vector<WatchedFd>& fds, int timeoutMs) {
    std::vector<pollfd> polls;
    polls.reserve(fds.size());
    for (const WatchedFd& w : fds) {
        short events = 0;
        if (w.wanted & CLAP_POSIX_FD_READ) events |= POLLIN;
        if (w.wanted & CLAP_POSIX_FD_WRITE) events |= POLLOUT;
        polls.push_back({w.fd, events, 0});
    }
    if (poll(polls.data(), polls.size(), timeoutMs) <= 0) return 0;
    int count = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        clap_posix_fd_flags_t flags = 0;
        if (polls[i].revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
        if (polls[i].revents & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
        if (polls[i].revents & (POLLERR | POLLHUP | POLLNVAL)) flags |= CLAP_POSIX_FD_ERROR;
        fds[i].ready = flags;
        if (flags != 0) ++count;
    }
    return count;
}

}  // namespace tovik::host
