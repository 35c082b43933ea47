#include <windows.h>

#include "host/lib/fd_wait.h"

namespace tovik::host {

int waitFds(std::vector<WatchedFd>& fds, int timeoutMs) {
    for (WatchedFd& w : fds) w.ready = 0;
    // Wakes early for any message of this thread, so a window and its timers stay responsive.
    if (timeoutMs > 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeoutMs), QS_ALLINPUT);
    return 0;
}

}  // namespace tovik::host
