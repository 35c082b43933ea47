// `tovik editor`: the plug-in's editor in a window of ours while a sound loops through the
// plug-in on a real-time audio thread, until the window is closed.
#pragma once

#include <ostream>
#include <string>

#include "host/cli/args.h"

namespace tovik::cli {

// Says on `out` what plays where, on `err` once when nothing can be heard. Throws UsageError,
// host::HostError, AudioFileError.
void runEditorCommand(const EditorCommand& cmd, const std::string& pluginPath, std::ostream& out, std::ostream& err);

}  // namespace tovik::cli
