// Builds without a host window of their own for the editor (Windows, for now).
#include "host/cli/snapshot.h"
#include "host/lib/plugin_module.h"

namespace tovik::cli {

void runSnapshotCommand(const SnapshotCommand&, const std::string&, std::ostream&) {
    throw host::HostError("snapshot: this build of tovik has no editor window");
}

}  // namespace tovik::cli
