/*
 * Edits the entry field's state one key at a time: the caret is clamped first, a whole-text
 * selection turns typing or deleting into replacing everything, and caret keys move or end that
 * selection. Enter and Escape report without touching the state.
 */
#include "framework/gui/text_entry.h"

#include <algorithm>

namespace tovik::gui {

bool IsTextEntryChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-'; }

TextEntryAction ApplyTextEntryKey(TextEntryState& s, const IKeyPress& key) {
  // A caret out of range, say 9 on "12", becomes 2 before insert or erase use it.
  s.caret = std::clamp(s.caret, 0, int(s.text.size()));
  const bool selected = s.allSelected && !s.text.empty();
  switch (key.key) {
    case EKey::Enter:
      return TextEntryAction::Confirm;
    case EKey::Escape:
      return TextEntryAction::Cancel;
    case EKey::Char: {
      if (!IsTextEntryChar(key.ch)) return TextEntryAction::None;
      // Replacing the selection ignores the length limit: seven selected characters and '5' leave
      // "5" with the caret at 1.
      if (selected) {
        s.text.assign(1, key.ch);
        s.caret = 1;
        s.allSelected = false;
        return TextEntryAction::Edited;
      }
      if (int(s.text.size()) >= kTextEntryMaxLength) return TextEntryAction::None;
      s.text.insert(s.text.begin() + s.caret, key.ch);
      ++s.caret;
      return TextEntryAction::Edited;
    }
    case EKey::Backspace:
    case EKey::Delete:
      if (selected) {
        s.text.clear();
        s.caret = 0;
        s.allSelected = false;
        return TextEntryAction::Edited;
      }
      if (key.key == EKey::Backspace && s.caret > 0) {
        s.text.erase(std::size_t(--s.caret), 1);
        return TextEntryAction::Edited;
      }
      if (key.key == EKey::Delete && s.caret < int(s.text.size())) {
        s.text.erase(std::size_t(s.caret), 1);
        return TextEntryAction::Edited;
      }
      return TextEntryAction::None;
    case EKey::Left:
      s.caret = selected ? 0 : std::max(0, s.caret - 1);
      break;
    case EKey::Right:
      s.caret = selected ? int(s.text.size()) : std::min(int(s.text.size()), s.caret + 1);
      break;
    case EKey::Home:
      s.caret = 0;
      break;
    case EKey::End:
      s.caret = int(s.text.size());
      break;
    case EKey::Other:
      return TextEntryAction::None;
  }
  // Only caret keys reach here: they end the selection and report Edited even when the caret
  // stays, as Home at 0 does.
  s.allSelected = false;
  return TextEntryAction::Edited;
}

}  // namespace tovik::gui
