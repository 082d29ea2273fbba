// What the Linux console's keymap says of the PC's keys without a character,
// and the key table bindings that follow from it: under the keymap loaded,
// which key and modifier sends which string.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/terminal/key_table.hpp"

namespace quorrin {

struct LinuxKeymap {
  // The four PC modifiers, in KeyMod order.
  static constexpr int ModCount = 4;
  // A keysym: its type in the high byte, its value in the low one.
  // keysyms[key][mod] is what the key sends with that modifier held.
  std::array<std::array<std::uint16_t, ModCount>, PcKeyCount> keysyms{};
  // The string of each function keysym, by its value; only those of the
  // function keysyms in `keysyms` need to be filled.
  std::array<std::string, 256> strings;
};

// The keysym type whose keys send a string of the keymap's (F1, Find,
// Prior, F13...); its value indexes LinuxKeymap::strings.
inline constexpr std::uint8_t LinuxFunctionKeysym = 1;

// The keycode of each PC key in the console's keymap (the input layer's
// numbering), and the keymap table that holds a PC modifier's keysyms
// (the bit of Shift, Ctrl or the left Alt; none for the plain key).
std::uint8_t LinuxKeycode(PcKey key);
std::uint8_t LinuxKeymapTable(KeyMod mod);

// The string of each key and modifier that sends one, plain keys first: a
// string bound to several keys (Debian's Ctrl+Home is Home) is decoded as
// the plain key, as the key table keeps the first binding.
std::vector<KeyBinding> LinuxKeymapBindings(const LinuxKeymap& keymap);

}  // namespace quorrin
