/*
 * Tests ApplyTextEntryKey by feeding a TextEntryState a key sequence that Keys builds from a
 * compact string, then comparing the resulting text. Each table case gives the prefilled text, the
 * keys and the expected text. A separate test checks which action Enter, Escape and an ordinary
 * character return.
 */
#include "framework/gui/text_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik::gui {
namespace {

// Keys written as text: a plain character types it, '<' is Backspace, '#' Delete, 'L'/'R'
// the arrows, 'H'/'E' Home and End.
std::vector<IKeyPress> Keys(const std::string& s) {
  std::vector<IKeyPress> out;
  for (char c : s) {
    switch (c) {
      case '<': out.push_back({EKey::Backspace}); break;
      case '#': out.push_back({EKey::Delete}); break;
      case 'L': out.push_back({EKey::Left}); break;
      case 'R': out.push_back({EKey::Right}); break;
      case 'H': out.push_back({EKey::Home}); break;
      case 'E': out.push_back({EKey::End}); break;
      // Every other character, including letters and digits, is typed as a Char key. This means
      // the letters L, R, H and E cannot be typed through this helper.
      default: out.push_back({EKey::Char, c});
    }
  }
  return out;
}

struct EntryCase {
  const char* name;
  const char* prefill;
  const char* keys;
  const char* expected;
};

class TextEntryRules : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TextEntryRules, Edits) {
  const EntryCase& c = GetParam();
  // The caret starts at the end, and the flag is set only when there is a prefill. The cases
  // expect that flag to make the first typed character or Backspace replace the whole text, and an
  // arrow key to keep the text and start editing at the caret.
  TextEntryState s{c.prefill, int(std::string(c.prefill).size()), c.prefill[0] != '\0'};
  for (const IKeyPress& k : Keys(c.keys)) ApplyTextEntryKey(s, k);
  EXPECT_EQ(s.text, c.expected);
}

// Traced example for FullAfterEditsStillRefuses: "1234567" fills the seven allowed characters,
// Backspace leaves "123456", 8 makes "1234568", and 9 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEntryRules,
    ::testing::Values(
        EntryCase{"TypingReplacesThePrefill", "0.00", "30", "30"},
        EntryCase{"OnlyDigitsPointSigns", "", "1a2 b.3e+-x", "12.3+-"},
        EntryCase{"EighthCharacterRefused", "", "12345678", "1234567"},
        EntryCase{"RefusedCharacterKeepsSelection", "37.5", "a9", "9"},
        EntryCase{"BackspaceOnPrefillClearsIt", "37.5", "<", ""},
        EntryCase{"ArrowKeepsPrefillAndEdits", "37.5", "R<1", "37.1"},
        EntryCase{"BackspaceAndDeleteAtCaret", "", "1234LL<#", "14"},
        EntryCase{"HomeInsertsAtStart", "", "24H-", "-24"},
        EntryCase{"FullAfterEditsStillRefuses", "", "1234567<89", "1234568"}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter and Escape only return an action and leave the text alone. The 'x' is not an accepted
// character, so it returns None and the text stays "12".
TEST(TextEntryRules, EnterConfirmsEscapeCancelsTextUnchanged) {
  TextEntryState s{"12", 2, false};
  EXPECT_EQ(ApplyTextEntryKey(s, {EKey::Enter}), TextEntryAction::Confirm);
  EXPECT_EQ(ApplyTextEntryKey(s, {EKey::Escape}), TextEntryAction::Cancel);
  EXPECT_EQ(ApplyTextEntryKey(s, {EKey::Char, 'x'}), TextEntryAction::None);
  EXPECT_EQ(s.text, "12");
}

}  // namespace
}  // namespace tovik::gui
