// Turns a Windows console key record into what the PC keyboard reports for
// the same key: a character code, or 0 and a scan code, or the break
// request. Pure, with the console's own numbers, so the native tests check
// it too.
#pragma once

#include <cstdint>

#include "console/key.hpp"

namespace quorrin {

// What a KEY_EVENT_RECORD says of one key (the values are the console's).
struct ConsoleKeyEvent {
  bool down = true;
  std::uint16_t virtual_key = 0;  // wVirtualKeyCode
  std::uint16_t scan = 0;         // wVirtualScanCode: the PC's own scan code
  char16_t character = 0;         // uChar.UnicodeChar, 0 for none
  std::uint32_t control = 0;      // dwControlKeyState

  // dwControlKeyState's bits.
  static constexpr std::uint32_t RightAlt = 0x0001;
  static constexpr std::uint32_t LeftAlt = 0x0002;
  static constexpr std::uint32_t RightCtrl = 0x0004;
  static constexpr std::uint32_t LeftCtrl = 0x0008;
  static constexpr std::uint32_t ShiftKey = 0x0010;
  static constexpr std::uint32_t NumLock = 0x0020;
  static constexpr std::uint32_t Enhanced = 0x0100;
};

struct ConsoleKeyPress {
  enum Kind { Nothing, Press, Break } kind = Nothing;
  Key key;
  friend bool operator==(const ConsoleKeyPress&, const ConsoleKeyPress&) = default;
};

ConsoleKeyPress PcKeyForConsole(const ConsoleKeyEvent& event);

}  // namespace quorrin
