// Builds without JACK, ALSA and an X11 host window (Windows, for now).
#include "host/cli/editor.h"
#include "host/lib/plugin_module.h"

namespace tovik::cli {

void runEditorCommand(const EditorCommand&, const std::string&, std::ostream&, std::ostream&) {
    throw host::HostError("editor: this build of tovik has no live audio and no editor window");
}

}  // namespace tovik::cli
