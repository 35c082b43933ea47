// Where the running tool lives, so it can find the Tovik.clap built beside it.
#pragma once

#include <filesystem>

namespace tovik::cli {

// The folder of this executable, or the current folder when the system cannot tell.
std::filesystem::path executableFolder();

}  // namespace tovik::cli
