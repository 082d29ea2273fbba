// The PC's keys without a character, and a table of the bytes one terminal
// sends for its keys, each with the PC key it stands for. The table is filled
// from the terminal's description; the decoder looks sequences up in it
// before its own knowledge of the common VT forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

struct KeyBinding {
  std::string bytes;
  Key key;
};

class KeyTable {
 public:
  // Longer sequences are left out of the table.
  static constexpr std::size_t MaxLength = 16;

  KeyTable() = default;
  // Only escape sequences are taken (ESC and at least one more byte), so
  // typed text can never be mistaken for a key. Where two bindings have the
  // same bytes the first wins: the terminal cannot tell the two keys apart,
  // so the caller lists the plain keys first.
  explicit KeyTable(std::vector<KeyBinding> bindings);

  bool Empty() const { return bindings_.empty(); }
  std::size_t Size() const { return bindings_.size(); }

  struct Match {
    bool exact = false;   // the bytes are a binding's; `key` is its key
    bool longer = false;  // some binding starts with the bytes and goes on
    Key key;
  };
  Match Look(std::span<const std::uint8_t> bytes) const;

 private:
  std::vector<KeyBinding> bindings_;  // sorted by bytes
};

}  // namespace quorrin
