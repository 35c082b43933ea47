#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/cli/standard_output.h"

namespace tovik::cli {

void guardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Read-only: a write to it fails (EBADF) instead of vanishing as into /dev/null.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {  // the lowest free number is fd itself
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace tovik::cli
