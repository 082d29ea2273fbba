// The PC's keys without a character, as every device names them, and their
// codes with the PC's one modifier.
#pragma once

#include <cstdint>
#include <optional>

#include "console/key.hpp"

namespace quorrin {

// The keys a terminal reports that have no character on the PC.
enum class PcKey : std::uint8_t {
  F1,  // F2..F12 follow in order
  Home = 12,
  Up,
  PgUp,
  Left,
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del,
};
inline constexpr int PcKeyCount = 22;

constexpr PcKey FunctionKey(int n) {
  return static_cast<PcKey>(static_cast<int>(PcKey::F1) + n - 1);
}

// The PC has one code per key and modifier; Alt wins over Ctrl over Shift.
enum class KeyMod : std::uint8_t { None, Shift, Ctrl, Alt };

// The one modifier the PC reports for the keys held.
constexpr KeyMod ModFromKeys(bool shift, bool ctrl, bool alt) {
  return alt ? KeyMod::Alt : ctrl ? KeyMod::Ctrl : shift ? KeyMod::Shift : KeyMod::None;
}

// The keys whose codes the PC gives from the modifier alone, whatever the
// layout: every device's keyboard names them its own way, and each asks
// here for their codes.
enum class PcControlKey : std::uint8_t {
  Enter,
  KeypadEnter,
  Backspace,
  Tab,
  Esc,
  Space,
  Keypad5,  // the keypad's middle key without NumLock
};

// The key as the PC reports it with `mod`; nothing where the PC has no code
// for the pair (Alt with the keypad's Enter or 5).
std::optional<Key> PcControl(PcControlKey key, KeyMod mod);

// The key as the PC reports it: 0 and its scan code.
Key PcSpecial(PcKey key, KeyMod mod);

// xterm's modifier parameter, 1 + bits (Shift 1, Alt 2, Ctrl 4, Meta 8), as
// the PC's one modifier. Meta is what many setups call the Alt key; higher
// bits (Super, lock keys) have no PC meaning.
KeyMod ModFromParameter(int m);

// The key with Alt held as well, as ESC before its sequence says: Alt+Up for
// Up or Ctrl+Up, Alt+1 for 1. Keys the PC has no Alt code for stay as they
// are.
Key WithAlt(Key key);

// The PC's scan code for Alt with a character key (Alt+A, Alt+1, Alt+-),
// for the keys that have one.
std::optional<std::uint8_t> AltScanForChar(std::uint8_t c);

}  // namespace quorrin
