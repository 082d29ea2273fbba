// The Windows console's key records as the PC reports the same keys. The
// records are those the console gives for the keys (virtual key, scan
// code, character, control-key state), as Wine's console window was seen
// to give them.
#include "console/windows/windows_keys.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorrin {
namespace {

constexpr std::uint32_t Shift = ConsoleKeyEvent::ShiftKey;
constexpr std::uint32_t Ctrl = ConsoleKeyEvent::LeftCtrl;
constexpr std::uint32_t Alt = ConsoleKeyEvent::LeftAlt;
constexpr std::uint32_t AltGr = ConsoleKeyEvent::RightAlt | ConsoleKeyEvent::LeftCtrl;
constexpr std::uint32_t Enhanced = ConsoleKeyEvent::Enhanced;
constexpr std::uint32_t NumLock = ConsoleKeyEvent::NumLock;

ConsoleKeyPress Press(std::uint16_t vk, std::uint16_t scan, char16_t ch = 0,
                      std::uint32_t control = 0) {
  return PcKeyForConsole(ConsoleKeyEvent{true, vk, scan, ch, control});
}
ConsoleKeyPress Scan(int scan) {
  return {ConsoleKeyPress::Press, Key::Special(static_cast<std::uint8_t>(scan))};
}
ConsoleKeyPress Code(int code) {
  return {ConsoleKeyPress::Press, Key::Char(static_cast<std::uint8_t>(code))};
}
constexpr ConsoleKeyPress Nothing{};
constexpr ConsoleKeyPress Break{ConsoleKeyPress::Break, Key{}};

// The keys without a character: plain, Shift, Ctrl, Alt.
struct SpecialRow {
  const char* name;
  std::uint16_t vk, scan;
  bool enhanced;
  int plain, shift, ctrl, alt;
};
const SpecialRow SpecialTable[] = {
    {"F1", 0x70, 59, false, 59, 84, 94, 104},     {"F2", 0x71, 60, false, 60, 85, 95, 105},
    {"F3", 0x72, 61, false, 61, 86, 96, 106},     {"F4", 0x73, 62, false, 62, 87, 97, 107},
    {"F5", 0x74, 63, false, 63, 88, 98, 108},     {"F6", 0x75, 64, false, 64, 89, 99, 109},
    {"F7", 0x76, 65, false, 65, 90, 100, 110},    {"F8", 0x77, 66, false, 66, 91, 101, 111},
    {"F9", 0x78, 67, false, 67, 92, 102, 112},    {"F10", 0x79, 68, false, 68, 93, 103, 113},
    {"F11", 0x7A, 87, false, 133, 135, 137, 139}, {"F12", 0x7B, 88, false, 134, 136, 138, 140},
    {"Home", 0x24, 71, true, 71, 71, 119, 151},   {"Up", 0x26, 72, true, 72, 72, 141, 152},
    {"PgUp", 0x21, 73, true, 73, 73, 132, 153},   {"Left", 0x25, 75, true, 75, 75, 115, 155},
    {"Right", 0x27, 77, true, 77, 77, 116, 157},  {"End", 0x23, 79, true, 79, 79, 117, 159},
    {"Down", 0x28, 80, true, 80, 80, 145, 160},   {"PgDn", 0x22, 81, true, 81, 81, 118, 161},
    {"Ins", 0x2D, 82, true, 82, 82, 146, 162},    {"Del", 0x2E, 83, true, 83, 83, 147, 163},
};

TEST(WindowsKeys, KeysWithoutACharacterGiveTheirScanCodeWithEachModifier) {
  for (const SpecialRow& row : SpecialTable) {
    SCOPED_TRACE(row.name);
    const std::uint32_t e = row.enhanced ? Enhanced : 0;
    EXPECT_EQ(Press(row.vk, row.scan, 0, e), Scan(row.plain));
    EXPECT_EQ(Press(row.vk, row.scan, 0, e | Shift), Scan(row.shift));
    EXPECT_EQ(Press(row.vk, row.scan, 0, e | Ctrl), Scan(row.ctrl));
    EXPECT_EQ(Press(row.vk, row.scan, 0, e | Alt), Scan(row.alt));
    // Alt wins over Ctrl over Shift, as on the PC.
    EXPECT_EQ(Press(row.vk, row.scan, 0, e | Alt | Ctrl | Shift), Scan(row.alt));
    EXPECT_EQ(Press(row.vk, row.scan, 0, e | Ctrl | Shift), Scan(row.ctrl));
    // The right-hand modifiers are the same keys.
    EXPECT_EQ(Press(row.vk, row.scan, 0, e | ConsoleKeyEvent::RightCtrl), Scan(row.ctrl));
  }
}

TEST(WindowsKeys, TheKeypadIsTheCursorBlockWithoutNumLockAndDigitsWithIt) {
  EXPECT_EQ(Press(0x24, 71), Scan(71));            // 7 as Home
  EXPECT_EQ(Press(0x28, 80, 0, Ctrl), Scan(145));  // 2 as Ctrl+Down
  EXPECT_EQ(Press(0x2E, 83), Scan(83));            // . as Del
  EXPECT_EQ(Press(0x0C, 76), Scan(76));            // 5, VK_CLEAR
  EXPECT_EQ(Press(0x0C, 76, 0, Ctrl), Scan(143));
  EXPECT_EQ(Press(0x0C, 76, 0, Alt), Nothing);
  EXPECT_EQ(Press(0x65, 76, u'5', NumLock), Code('5'));  // VK_NUMPAD5
  EXPECT_EQ(Press(0x67, 71, u'7', NumLock), Code('7'));
  EXPECT_EQ(Press(0x6E, 83, u'.', NumLock), Code('.'));
  EXPECT_EQ(Press(0x6B, 78, u'+'), Code('+'));
  EXPECT_EQ(Press(0x6A, 55, u'*'), Code('*'));
  EXPECT_EQ(Press(0x6F, 53, u'/', Enhanced), Code('/'));
  EXPECT_EQ(Press(0x0D, 28, u'\r', Enhanced), Code(13));  // the keypad's Enter
}

TEST(WindowsKeys, AltWithTheMainBlockGivesTheKeysScanCodes) {
  struct Row {
    const char* keys;
    int first_scan;
    int first_code;
  };
  for (const Row& row : {Row{"QWERTYUIOP", 16, 16}, Row{"ASDFGHJKL", 30, 30},
                         Row{"ZXCVBNM", 44, 44}, Row{"1234567890", 2, 120}}) {
    const std::string keys = row.keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE(std::string("Alt+") + keys[i]);
      const auto scan = static_cast<std::uint16_t>(row.first_scan + static_cast<int>(i));
      const auto ch = static_cast<char16_t>(keys[i] | 0x20);
      EXPECT_EQ(Press(static_cast<std::uint16_t>(keys[i]), scan, ch, Alt),
                Scan(row.first_code + static_cast<int>(i)));
    }
  }
  EXPECT_EQ(Press(0xBD, 12, u'-', Alt), Scan(130));
  EXPECT_EQ(Press(0xBB, 13, u'=', Alt), Scan(131));
  EXPECT_EQ(Press(0xDB, 26, u'[', Alt), Scan(26));
  EXPECT_EQ(Press(0xBF, 53, u'/', Alt), Scan(53));
  EXPECT_EQ(Press(0x20, 57, u' ', Alt), Code(' '));
  // The grey keypad's / shares the main block's scan code, but has no Alt
  // code here.
  EXPECT_EQ(Press(0x6F, 53, u'/', Alt | Enhanced), Nothing);
}

TEST(WindowsKeys, CtrlGivesTheControlCodes) {
  EXPECT_EQ(Press('A', 30, 1, Ctrl), Code(1));
  EXPECT_EQ(Press('Z', 44, 26, Ctrl), Code(26));
  EXPECT_EQ(Press('S', 31, 19, Ctrl | Shift), Code(19));
  // A layout whose Ctrl+letter gives no character still has the letter's
  // virtual key.
  EXPECT_EQ(Press('D', 32, 0, Ctrl), Code(4));
  EXPECT_EQ(Press(0xDB, 26, 27, Ctrl), Code(27));  // [
  EXPECT_EQ(Press(0xDC, 43, 28, Ctrl), Code(28));  // backslash
  EXPECT_EQ(Press(0xDD, 27, 29, Ctrl), Code(29));  // ]
  EXPECT_EQ(Press('6', 7, 30, Ctrl | Shift), Code(30));
  EXPECT_EQ(Press(0xBD, 12, 31, Ctrl | Shift), Code(31));
  EXPECT_EQ(Press('2', 3, 0, Ctrl), Scan(3));  // Ctrl+@, the NUL key
  EXPECT_EQ(Press(0x20, 57, u' ', Ctrl), Code(' '));
  EXPECT_EQ(Press('1', 2, 0, Ctrl), Nothing);
}

TEST(WindowsKeys, KeysWhoseCharacterIsAControlCode) {
  struct Row {
    const char* name;
    std::uint16_t vk, scan;
    char16_t ch;
    std::uint32_t control;
    ConsoleKeyPress pc;
  };
  const Row rows[] = {
      {"Enter", 0x0D, 28, u'\r', 0, Code(13)},
      {"Ctrl+Enter", 0x0D, 28, u'\n', Ctrl, Code(10)},
      {"Alt+Enter", 0x0D, 28, u'\r', Alt, Scan(28)},
      {"Alt+keypad Enter", 0x0D, 28, u'\r', Alt | Enhanced, Nothing},
      {"Backspace", 0x08, 14, 8, 0, Code(8)},
      {"Ctrl+Backspace", 0x08, 14, 127, Ctrl, Code(127)},
      {"Alt+Backspace", 0x08, 14, 8, Alt, Scan(14)},
      {"Tab", 0x09, 15, 9, 0, Code(9)},
      {"Shift+Tab", 0x09, 15, 9, Shift, Scan(15)},
      {"Ctrl+Tab", 0x09, 15, 0, Ctrl, Scan(148)},
      {"Alt+Tab", 0x09, 15, 9, Alt, Scan(165)},
      {"Esc", 0x1B, 1, 27, 0, Code(27)},
      {"Alt+Esc", 0x1B, 1, 27, Alt, Scan(1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Press(row.vk, row.scan, row.ch, row.control), row.pc);
  }
}

TEST(WindowsKeys, TheBreakComesAsCtrlCAndCtrlPause) {
  EXPECT_EQ(Press('C', 46, 3, Ctrl), Break);
  EXPECT_EQ(Press('C', 46, 3, ConsoleKeyEvent::RightCtrl | Shift), Break);
  EXPECT_EQ(Press(0x03, 70, 0, Ctrl | Enhanced), Break);  // VK_CANCEL, Ctrl+Break
  EXPECT_EQ(Press(0x03, 69, 0, Ctrl), Break);             // as Wine gives it
  EXPECT_EQ(Press(0x13, 69, 0, Ctrl), Break);
  // Pause alone holds the PC until the next key; it gives the game none.
  EXPECT_EQ(Press(0x13, 69), Nothing);
  // Alt+C is not the break.
  EXPECT_EQ(Press('C', 46, u'c', Alt), Scan(46));
}

TEST(WindowsKeys, CharactersAreThePcsCodesAndOthersAreDropped) {
  EXPECT_EQ(Press('A', 30, u'a'), Code('a'));
  EXPECT_EQ(Press('A', 30, u'A', Shift), Code('A'));
  EXPECT_EQ(Press('1', 2, u'!', Shift), Code('!'));
  EXPECT_EQ(Press(0xDE, 40, u'\u00e9'), Code(0x82));  // é is CP437's 130
  EXPECT_EQ(Press(0xC0, 41, u'\u00a3', Shift), Code(0x9C));
  // AltGr (Ctrl+Alt to the console) types its character as it is.
  EXPECT_EQ(Press('Q', 16, u'@', AltGr), Code('@'));
  EXPECT_EQ(Press('E', 18, u'\u20ac', AltGr), Nothing);  // no euro on the PC
  EXPECT_EQ(Press(0, 0, u'\u4e2d'), Nothing);            // a character the PC has not
  EXPECT_EQ(Press(0, 0, 0xD83D), Nothing);               // half of a surrogate pair
}

TEST(WindowsKeys, KeyUpsAndModifiersAloneGiveNothing) {
  EXPECT_EQ(PcKeyForConsole(ConsoleKeyEvent{false, 'A', 30, u'a', 0}), Nothing);
  EXPECT_EQ(PcKeyForConsole(ConsoleKeyEvent{false, 'C', 46, 3, Ctrl}), Nothing);
  for (int vk :
       {0x10, 0x11, 0x12, 0x14, 0x90, 0x91, 0x5B, 0x5C, 0x5D, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}) {
    SCOPED_TRACE(vk);
    EXPECT_EQ(Press(static_cast<std::uint16_t>(vk), 0, 0, Ctrl | Alt | Shift), Nothing);
  }
}

}  // namespace
}  // namespace quorrin
