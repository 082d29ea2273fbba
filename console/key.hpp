// One key press as the PC keyboard reports it.
#pragma once

#include <cstdint>

namespace quorrin {

struct Key {
  // The character code, or 0 for a key without a character.
  std::uint8_t code = 0;
  // The scan code of a key without a character; unused otherwise.
  std::uint8_t scan = 0;

  static constexpr Key Char(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key Special(std::uint8_t scan_code) { return Key{0, scan_code}; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// Character codes that mean something to line input.
namespace keycode {
inline constexpr std::uint8_t CtrlA = 1;
inline constexpr std::uint8_t CtrlD = 4;
inline constexpr std::uint8_t CtrlF = 6;
inline constexpr std::uint8_t Backspace = 8;
inline constexpr std::uint8_t Enter = 13;
inline constexpr std::uint8_t CtrlS = 19;
inline constexpr std::uint8_t Esc = 27;
}  // namespace keycode

}  // namespace quorrin
