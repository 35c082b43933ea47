/*
 * IText bundles one style; the constructor sets size, foreground colour, font name and alignment,
 * and leaves the angle and both entry-field colours at their defaults.
 */
#pragma once
// A text style: font, size, colours and alignment.

#include <cstring>

#include "framework/gui/geometry.h"

namespace tovik::gui {

enum class EAlign { Near = 0, Center = 1, Far = 2 };
enum class EVAlign { Top = 0, Middle = 1, Bottom = 2 };

inline constexpr IColor kDefaultTextEntryBG{255, 255, 255, 255};
inline constexpr IColor kDefaultTextEntryFG{255, 0, 0, 0};

struct IText {
  char font[64] = "TovikFont";  // up to 63 characters
  float size = 14.f;             // logical units
  IColor fgColor{255, 0, 0, 0};
  IColor textEntryBGColor = kDefaultTextEntryBG;
  IColor textEntryFGColor = kDefaultTextEntryFG;
  float angle = 0.f;  // degrees
  EAlign align = EAlign::Center;
  EVAlign valign = EVAlign::Middle;

  IText() = default;
  IText(float sz, IColor fg, const char* fontId = "TovikFont", EAlign a = EAlign::Center,
        EVAlign va = EVAlign::Middle)
      : size(sz), fgColor(fg), align(a), valign(va) {
    // strncpy writes no terminator when the name has 63 characters or more, so the last byte is
    // set by hand: a 70-character name keeps its first 63.
    std::strncpy(font, fontId, sizeof(font) - 1);
    font[sizeof(font) - 1] = '\0';
  }
};

}  // namespace tovik::gui
