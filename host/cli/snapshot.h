// `tovik snapshot`: the plug-in's editor opened in a window of ours, its pixels written as PNG.
#pragma once

#include <ostream>
#include <string>

#include "host/cli/args.h"

namespace tovik::cli {

// Everything is checked before the window opens; the PNG appears only complete. Throws
// UsageError or host::HostError with a one-line message.
void runSnapshotCommand(const SnapshotCommand& cmd, const std::string& pluginPath, std::ostream& out);

}  // namespace tovik::cli
