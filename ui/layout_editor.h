#pragma once
// The composition root of the editor: font, images, scale limits and the fifteen controls.

#include <functional>

#include "framework/gui/graphics.h"

namespace tovik {
class SpectrumAnalyzer;
struct SpectrumDiagnostics;
}  // namespace tovik

namespace tovik_ui {

// What the layout takes from the plug-in instance, which outlives every editor.
struct EditorLinks {
  const tovik::SpectrumAnalyzer* analyzer = nullptr;
  tovik::SpectrumDiagnostics* diagnostics = nullptr;
  std::function<void(bool)> onEnableChanged;      // spectrum ON/OFF
  std::function<void(bool)> onDifferenceChanged;  // spectrum DELTA (difference view)
  std::function<void(bool)> onDeltaHold;          // DELTA audition: stores into deltaHeld
  bool liveAudio = true;  // false: no audio reaches the instance in this host
};

// Called once per opened editor window, on the main thread.
void LayoutEditor(tovik::gui::IGraphics& g, const EditorLinks& links);

}  // namespace tovik_ui
