#pragma once
// The editor's palette and type: every colour the controls draw with, and the one typeface.

#include "framework/gui/geometry.h"

namespace tovik_ui {

using tovik::gui::IColor;

inline constexpr const char* kFontId = "TovikFont";
inline constexpr const char* kFontFile = "Roboto-Regular.ttf";
inline constexpr const char* kBackgroundFile = "background-relic-v1.png";
inline constexpr const char* kKnobFaceFile = "knob-face-relic-v1.png";
inline constexpr const char* kPlateFile = "button-states-relic-v1.png";

// Shared by every control, the spectrum view included.
inline constexpr IColor kColText{255, 237, 226, 207};
inline constexpr IColor kColMuted{255, 190, 179, 158};
inline constexpr IColor kColAmber{255, 255, 181, 41};
inline constexpr IColor kColOrange{255, 249, 112, 37};
// Owned by one or two controls each.
inline constexpr IColor kColShadow{225, 0, 0, 0};
inline constexpr IColor kColWell{255, 9, 9, 9};
inline constexpr IColor kColKnobTrack{255, 61, 49, 30};
inline constexpr IColor kColArcHighlight{150, 255, 225, 150};
inline constexpr IColor kColActiveGlow{24, 255, 180, 42};
inline constexpr IColor kColSliderFrame{255, 92, 84, 67};
inline constexpr IColor kColMeterBack{255, 8, 8, 8};
inline constexpr IColor kColMeterFrame{255, 81, 73, 59};
inline constexpr IColor kColMeterOff{255, 47, 43, 36};
inline constexpr IColor kColDivider{255, 86, 78, 63};

// Tags by which the instance finds controls.
inline constexpr int kMeterTag = 100;
inline constexpr int kDeltaTag = 101;
inline constexpr int kSpectrumTag = 102;

}  // namespace tovik_ui
