/*
 * Turns a key and its one modifier into the Key the PC would report, either a character or code 0
 * with a scan code. PcControl and PcSpecial do so for keys already named, while WithAlt takes a
 * finished Key and finds its Alt form afterwards. PcSpecial and WithAlt share one table, and
 * nothing here keeps state between calls.
 */
#include "console/pc_keys.hpp"

#include <cstddef>
#include <string_view>

namespace quorrin {
namespace {

// One key's scan codes by modifier; PcSpecial picks a column, and WithAlt searches the first three
// to reach the fourth.
struct Scans {
  std::uint8_t plain, shift, ctrl, alt;
};

// In PcKey order: F1..F12, then the cursor block.
constexpr Scans ScanTable[PcKeyCount] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151}, {72, 72, 141, 152}, {73, 73, 132, 153},   {75, 75, 115, 155},
    {77, 77, 116, 157}, {79, 79, 117, 159}, {80, 80, 145, 160},   {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163},
};

}  // namespace

// The letter rows' scan codes, the digit row's 120..129 and the two keys
// after it.
std::optional<std::uint8_t> AltScanForChar(std::uint8_t b) {
  // Neighbouring letters of a row have consecutive codes, so the position is added to the first: S
  // is folded to s, found at 1 in the second row, and gives 30 + 1 = 31.
  struct Row {
    std::string_view letters;
    std::uint8_t first;
  };
  constexpr Row Rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  if (b >= 'A' && b <= 'Z') b = static_cast<std::uint8_t>(b - 'A' + 'a');
  if (b >= 'a' && b <= 'z') {
    for (const Row& row : Rows) {
      const auto at = row.letters.find(static_cast<char>(b));
      if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first + at);
    }
  }
  if (b >= '1' && b <= '9') return static_cast<std::uint8_t>(120 + (b - '1'));
  if (b == '0') return std::uint8_t{129};
  if (b == '-') return std::uint8_t{130};
  if (b == '=') return std::uint8_t{131};
  return std::nullopt;
}

std::optional<Key> PcControl(PcControlKey key, KeyMod mod) {
  const bool alt = mod == KeyMod::Alt;
  const bool ctrl = mod == KeyMod::Ctrl;
  switch (key) {
    case PcControlKey::Enter:
      if (alt) return Key::Special(28);
      return Key::Char(ctrl ? 10 : keycode::Enter);
    case PcControlKey::KeypadEnter:
      if (alt) return std::nullopt;
      return Key::Char(ctrl ? 10 : keycode::Enter);
    case PcControlKey::Backspace:
      if (alt) return Key::Special(14);
      return Key::Char(ctrl ? 127 : keycode::Backspace);
    case PcControlKey::Tab:
      if (alt) return Key::Special(165);
      if (ctrl) return Key::Special(148);
      return mod == KeyMod::Shift ? Key::Special(15) : Key::Char(9);
    case PcControlKey::Esc:
      return alt ? Key::Special(1) : Key::Char(keycode::Esc);
    case PcControlKey::Space:
      return Key::Char(' ');
    case PcControlKey::Keypad5:
      // It has no cursor key of its own; the enhanced keyboard still
      // reports it.
      if (alt) return std::nullopt;
      return Key::Special(ctrl ? 143 : 76);
  }
  return std::nullopt;
}

// `key` indexes the table unchecked, so it must be below PcKeyCount. F5 with Ctrl is row 4 and
// gives 98.
Key PcSpecial(PcKey key, KeyMod mod) {
  const Scans& s = ScanTable[static_cast<std::size_t>(key)];
  switch (mod) {
    case KeyMod::Shift:
      return Key::Special(s.shift);
    case KeyMod::Ctrl:
      return Key::Special(s.ctrl);
    case KeyMod::Alt:
      return Key::Special(s.alt);
    case KeyMod::None:
      break;
  }
  return Key::Special(s.plain);
}

KeyMod ModFromParameter(int m) {
  if (m < 1) return KeyMod::None;
  // 6 gives bits 5, Shift and Ctrl, and comes out as Ctrl because the tests run in order of
  // precedence.
  const int bits = m - 1;
  if (bits & (2 | 8)) return KeyMod::Alt;
  if (bits & 4) return KeyMod::Ctrl;
  if (bits & 1) return KeyMod::Shift;
  return KeyMod::None;
}

Key WithAlt(Key key) {
  if (key.code != 0) {
    if (const auto scan = AltScanForChar(key.code)) return Key::Special(*scan);
    return key;
  }
  // A code from the alt column appears in none of the three columns searched, so applying Alt
  // twice changes nothing.
  for (const Scans& s : ScanTable) {
    if (key.scan == s.plain || key.scan == s.shift || key.scan == s.ctrl) {
      return Key::Special(s.alt);
    }
  }
  return key;
}

}  // namespace quorrin
