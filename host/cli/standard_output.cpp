/*
 * Flushes std::cout, then C stdio, since output may have gone through either, and turns any
 * failure into one line.
 */
#include "host/cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace tovik::cli {

bool flushStandardOutput(std::string& why) {
    errno = 0;
    std::cout.flush();
    const bool streamFailed = std::cout.fail();
    const int streamErrno = errno;
    errno = 0;
    const bool flushFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!streamFailed && !flushFailed) return true;
    // The errno from fflush comes first; otherwise the one saved after cout.flush is used.
    const int code = errno != 0 ? errno : streamErrno;
    why = code != 0 ? std::strerror(code) : "the write failed";
    return false;
}

}  // namespace tovik::cli
