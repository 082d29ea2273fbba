// The browser's key events as the PC reports the same keys.
#include "console/web/browser_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin {
namespace {

// Separate bits, so they combine with |. The result of that is an int, which is why Press takes an
// int and not a Mod.
enum Mod { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };

// A character of 0 means that the event carried none, as for function keys and dead keys.
PcKeyPress Press(std::string_view code, char32_t character = 0, int mods = None) {
  return PcKeyFor(
      BrowserKey{code, character, (mods & Shift) != 0, (mods & Ctrl) != 0, (mods & Alt) != 0});
}

// Sets only the kind and the key. Where the browser keeps the key, as with Ctrl+PageUp, the tests
// therefore compare .key alone and check browser_keeps separately.
PcKeyPress Scan(std::uint8_t scan) {
  return PcKeyPress{PcKeyPress::Press, Key::Special(scan)};
}
// Code(3) and Scan(3) are different keys: the first is the character Ctrl+C gives, the second a
// key without a character.
PcKeyPress Code(std::uint8_t code) {
  return PcKeyPress{PcKeyPress::Press, Key::Char(code)};
}

// The keys without a character: plain, Shift, Ctrl, Alt.
struct SpecialRow {
  const char* code;
  int plain, shift, ctrl, alt;
};
// F1 to F10 form four runs of ten: plain from 59, Shift from 84, Ctrl from 94, Alt from 104, so
// Ctrl+F3 is 96. F11 and F12 alternate from 133 instead. Shift leaves the cursor block's codes
// unchanged.
const SpecialRow SpecialTable[] = {
    {"F1", 59, 84, 94, 104},         {"F2", 60, 85, 95, 105},          {"F3", 61, 86, 96, 106},
    {"F4", 62, 87, 97, 107},         {"F5", 63, 88, 98, 108},          {"F6", 64, 89, 99, 109},
    {"F7", 65, 90, 100, 110},        {"F8", 66, 91, 101, 111},         {"F9", 67, 92, 102, 112},
    {"F10", 68, 93, 103, 113},       {"F11", 133, 135, 137, 139},      {"F12", 134, 136, 138, 140},
    {"Home", 71, 71, 119, 151},      {"ArrowUp", 72, 72, 141, 152},    {"PageUp", 73, 73, 132, 153},
    {"ArrowLeft", 75, 75, 115, 155}, {"ArrowRight", 77, 77, 116, 157}, {"End", 79, 79, 117, 159},
    {"ArrowDown", 80, 80, 145, 160}, {"PageDown", 81, 81, 118, 161},   {"Insert", 82, 82, 146, 162},
    {"Delete", 83, 83, 147, 163},
};

TEST(BrowserKeys, KeysWithoutACharacterGiveTheirScanCodeWithEachModifier) {
  for (const SpecialRow& row : SpecialTable) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(Press(row.code), Scan(static_cast<std::uint8_t>(row.plain)));
    EXPECT_EQ(Press(row.code, 0, Shift), Scan(static_cast<std::uint8_t>(row.shift)));
    // The browser keeps Ctrl+PageUp/PageDown (switching tabs); the codes
    // are still the PC's when the page sees the key.
    EXPECT_EQ(Press(row.code, 0, Ctrl).key, Key::Special(static_cast<std::uint8_t>(row.ctrl)));
    // Compares the key alone because Alt+F4 is among these rows and is marked as kept by the
    // browser.
    EXPECT_EQ(Press(row.code, 0, Alt).key, Key::Special(static_cast<std::uint8_t>(row.alt)));
  }
}

// The character tells the two states apart: the same code without one is a cursor key, with one a
// digit or sign. Ctrl+Numpad2 gives 145, the same as Ctrl+ArrowDown in the table.
TEST(BrowserKeys, TheKeypadIsTheCursorBlockWithoutNumLockAndDigitsWithIt) {
  EXPECT_EQ(Press("Numpad7"), Scan(71));
  EXPECT_EQ(Press("Numpad2", 0, Ctrl), Scan(145));
  EXPECT_EQ(Press("NumpadDecimal"), Scan(83));
  EXPECT_EQ(Press("Numpad5"), Scan(76));
  EXPECT_EQ(Press("Numpad5", 0, Ctrl), Scan(143));
  EXPECT_EQ(Press("Numpad5", U'5'), Code('5'));
  EXPECT_EQ(Press("Numpad7", U'7'), Code('7'));
  EXPECT_EQ(Press("NumpadDecimal", U'.'), Code('.'));
  // Enter on the keypad gives 13 although no character is passed.
  EXPECT_EQ(Press("NumpadEnter"), Code(13));
  EXPECT_EQ(Press("NumpadAdd", U'+'), Code('+'));
}

// Codes run along each keyboard row from its first value: E is third in a row starting at 16, so
// 18. The digits start at 120 and put 0 last, at 129, and Minus and Equal carry on with 130 and
// 131.
TEST(BrowserKeys, AltWithTheMainBlockGivesTheKeysScanCodes) {
  const std::vector<std::pair<std::string, int>> rows = {
      {"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}, {"1234567890", 120}};
  for (const auto& [keys, first] : rows) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string code =
          (keys[i] >= '0' && keys[i] <= '9' ? "Digit" : "Key") + std::string(1, keys[i]);
      SCOPED_TRACE(code);
      // Setting bit 0x20 makes a letter lower case and leaves a digit as it is, since '0' to '9'
      // already have it.
      const auto lower = static_cast<char32_t>(keys[i] | 0x20);
      EXPECT_EQ(Press(code, lower, Alt),
                Scan(static_cast<std::uint8_t>(first + static_cast<int>(i))));
    }
  }
  EXPECT_EQ(Press("Minus", U'-', Alt), Scan(130));
  EXPECT_EQ(Press("Equal", U'=', Alt), Scan(131));
  EXPECT_EQ(Press("Enter", 0, Alt), Scan(28));
  EXPECT_EQ(Press("Backspace", 0, Alt), Scan(14));
  EXPECT_EQ(Press("Escape", 0, Alt), Scan(1));
}

TEST(BrowserKeys, CtrlWithALetterIsItsControlCode) {
  for (char32_t c = U'a'; c <= U'z'; ++c) {
    const std::string code = "Key" + std::string(1, static_cast<char>(c - 32));
    // Counts from 1: 'c' - 'a' + 1 is 3.
    const auto expected = static_cast<std::uint8_t>(c - U'a' + 1);
    // Only the key is compared, since the loop passes through W, T, N and Q, which the browser
    // keeps with Ctrl.
    EXPECT_EQ(Press(code, c, Ctrl).key, Key::Char(expected)) << code;
    // Ctrl+Shift+B is the stand-in for Ctrl+Break.
    if (c != U'b') {
      // Subtracting 32 gives the capital that Shift types; the control code must not change with
      // it.
      EXPECT_EQ(Press(code, c - 32, Ctrl | Shift).key, Key::Char(expected)) << code;
    }
  }
  EXPECT_EQ(Press("KeyC", U'c', Ctrl), Code(3));  // Ctrl+C is a key like any other
  // On a layout without Latin letters the key's place gives the letter.
  EXPECT_EQ(Press("KeyA", U'ф', Ctrl), Code(1));
  // AZERTY: the letter typed counts, not the key's place.
  EXPECT_EQ(Press("KeyQ", U'a', Ctrl).key, Key::Char(1));
}

// No row passes a character, so each result has to come from the key's code and modifiers alone.
TEST(BrowserKeys, KeysWhoseCharacterIsAControlCode) {
  struct Case {
    const char* code;
    int mods;
    PcKeyPress want;
  };
  const Case cases[] = {
      {"Enter", None, Code(13)},
      {"Enter", Ctrl, Code(10)},
      {"Backspace", None, Code(8)},
      {"Backspace", Ctrl, Code(127)},
      {"Tab", None, Code(9)},
      {"Tab", Shift, Scan(15)},
      {"Escape", None, Code(27)},
      {"BracketLeft", Ctrl, Code(27)},
      {"Backslash", Ctrl, Code(28)},
      {"BracketRight", Ctrl, Code(29)},
      {"Digit6", Ctrl | Shift, Code(30)},
      {"Minus", Ctrl | Shift, Code(31)},
      {"Digit2", Ctrl | Shift, Scan(3)},
  };
  for (const Case& c : cases) {
    // The message prints the modifiers as a number: 3 is Shift with Ctrl.
    EXPECT_EQ(Press(c.code, 0, c.mods).key, c.want.key) << c.code << " " << c.mods;
  }
}

// The key's place does not matter here: é typed on Digit2 gives 130, its CP437 code. The AltGr
// case needs the character to be considered before Ctrl or Alt, or Q's place would yield a control
// code or a scan code instead of '@'.
TEST(BrowserKeys, CharactersAreTheirCp437Codes) {
  EXPECT_EQ(Press("KeyA", U'a'), Code('a'));
  EXPECT_EQ(Press("KeyA", U'A', Shift), Code('A'));
  EXPECT_EQ(Press("Digit5", U'5'), Code('5'));
  EXPECT_EQ(Press("Space", U' '), Code(' '));
  EXPECT_EQ(Press("Digit2", U'é'), Code(130));
  EXPECT_EQ(Press("KeyE", U'½'), Code(171));
  // AltGr, reported by some systems as Ctrl+Alt, types its character.
  EXPECT_EQ(Press("KeyQ", U'@', Ctrl | Alt), Code('@'));
  // Characters the PC cannot type, and dead keys, give nothing.
  EXPECT_EQ(Press("KeyE", U'€').kind, PcKeyPress::Nothing);
  // The same key without a character does give a code when Ctrl is held, namely 27.
  EXPECT_EQ(Press("BracketLeft", 0).kind, PcKeyPress::Nothing);
}

TEST(BrowserKeys, CtrlBreakAndItsStandInBreakOffThePauseKeyAloneDoesNot) {
  EXPECT_EQ(Press("Pause", 0, Ctrl).kind, PcKeyPress::Break);
  EXPECT_EQ(Press("Cancel", 0, Ctrl).kind, PcKeyPress::Break);
  EXPECT_EQ(Press("KeyB", U'B', Ctrl | Shift).kind, PcKeyPress::Break);
  EXPECT_EQ(Press("Pause").kind, PcKeyPress::Nothing);
  EXPECT_EQ(Press("KeyB", U'b', Ctrl), Code(2));
}

TEST(BrowserKeys, ModifiersAloneGiveNothing) {
  for (const char* code :
       {"ShiftLeft", "ControlRight", "AltLeft", "MetaLeft", "CapsLock", "NumLock", "ScrollLock"}) {
    EXPECT_EQ(Press(code).kind, PcKeyPress::Nothing) << code;
  }
}

TEST(BrowserKeys, TheBrowserKeepsTabAndWindowShortcuts) {
  for (const char* code : {"KeyW", "KeyT", "KeyN", "KeyQ", "Tab", "PageUp", "PageDown", "F4"}) {
    // No character is passed, so the decision has to rest on the code and the modifiers.
    EXPECT_TRUE(Press(code, 0, Ctrl).browser_keeps) << code;
    EXPECT_TRUE(Press(code, 0, Ctrl | Shift).browser_keeps) << code;
  }
  EXPECT_TRUE(Press("F4", 0, Alt).browser_keeps);
  // What the game needs stays with the page.
  for (const char* code : {"Tab", "Backspace", "F5", "F1", "F11"}) {
    // Tab is in both lists: it is the modifier that hands it to the browser, not the key itself.
    EXPECT_FALSE(Press(code).browser_keeps) << code;
  }
  EXPECT_FALSE(Press("KeyF", U'f', Alt).browser_keeps);
  // Ctrl+R reloads the page in common browsers, yet here it belongs to the page.
  EXPECT_FALSE(Press("KeyR", U'r', Ctrl).browser_keeps);
}

}  // namespace
}  // namespace quorrin
