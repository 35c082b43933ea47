#pragma once
// What controls and the graphics context need from the plug-in: its parameters, the three
// gesture calls that carry an edit to the host, and the editor-initiated resize.

#include "framework/param.h"

namespace tovik::gui {

class IEditorDelegate {
 public:
  virtual ~IEditorDelegate() = default;

  // Null for an index that is not a parameter.
  virtual const Param* GetParam(int paramIdx) const = 0;

  // An edit: begin, any number of values (normalised 0..1), end.
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
  virtual void SendParameterValueFromUI(int paramIdx, double normalised) = 0;
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;

  // The editor changed its own size; physical pixels. With askHost the host's window is asked
  // to follow.
  virtual void EditorResizeFromUI(int physicalWidth, int physicalHeight, bool askHost) = 0;
};

}  // namespace tovik::gui
