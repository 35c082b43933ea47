/*
 * Returns the executable's folder by reading the /proc/self/exe link, or the current folder if
 * that fails.
 */
#include "host/cli/self_path.h"

namespace tovik::cli {

std::filesystem::path executableFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace tovik::cli
