#pragma once
// Editing rules of the value entry field, apart from drawing and confirming: which characters
// it takes, its length limit, the caret and the selected prefill.

#include <string>

#include "framework/gui/mouse.h"

namespace tovik::gui {

inline constexpr int kTextEntryMaxLength = 7;

struct TextEntryState {
  std::string text;
  int caret = 0;
  bool allSelected = false;  // typing or deleting replaces the whole text
};

enum class TextEntryAction { None, Edited, Confirm, Cancel };

// Digits, the decimal point, plus and minus.
bool IsTextEntryChar(char c);

// Applies one key. Refused keys (other characters, an eighth character) change nothing and
// give None; Enter gives Confirm and Escape Cancel without changing the text.
TextEntryAction ApplyTextEntryKey(TextEntryState& s, const IKeyPress& key);

}  // namespace tovik::gui
