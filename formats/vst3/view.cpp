#include "formats/vst3/view.h"

namespace tovik::vst3 {

v3_plugin_view** createEditorView(const std::shared_ptr<Instance>&) { return nullptr; }

}  // namespace tovik::vst3
