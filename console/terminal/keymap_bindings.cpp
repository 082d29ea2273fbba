#include "console/terminal/keymap_bindings.hpp"

#include <cstddef>

namespace quorrin {
namespace {

// In PcKey order: F1..F10, F11, F12, then Home, Up, PgUp, Left, Right, End,
// Down, PgDn, Insert and Delete of the grey block.
constexpr std::uint8_t Keycodes[PcKeyCount] = {
    59, 60,  61,  62,  63,  64,  65,  66,  67,  68,  87,
    88, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
};

constexpr KeyMod Mods[LinuxKeymap::ModCount] = {KeyMod::None, KeyMod::Shift, KeyMod::Ctrl,
                                                KeyMod::Alt};

}  // namespace

std::uint8_t LinuxKeycode(PcKey key) {
  return Keycodes[static_cast<std::size_t>(key)];
}

std::uint8_t LinuxKeymapTable(KeyMod mod) {
  // The console's modifier bits: Shift 0, AltGr 1, Ctrl 2, Alt 3.
  switch (mod) {
    case KeyMod::Shift:
      return 1;
    case KeyMod::Ctrl:
      return 4;
    case KeyMod::Alt:
      return 8;
    case KeyMod::None:
      break;
  }
  return 0;
}

std::vector<KeyBinding> LinuxKeymapBindings(const LinuxKeymap& keymap) {
  std::vector<KeyBinding> bindings;
  for (std::size_t m = 0; m < LinuxKeymap::ModCount; ++m) {
    for (int k = 0; k < PcKeyCount; ++k) {
      const std::uint16_t keysym = keymap.keysyms[static_cast<std::size_t>(k)][m];
      if (keysym >> 8 != LinuxFunctionKeysym) continue;
      const std::string& bytes = keymap.strings[keysym & 0xFFu];
      if (bytes.empty()) continue;  // a function key that sends nothing
      bindings.push_back({bytes, PcSpecial(static_cast<PcKey>(k), Mods[m])});
    }
  }
  return bindings;
}

}  // namespace quorrin
