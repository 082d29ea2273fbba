#include "console/windows/windows_keys.hpp"

#include <optional>

#include "console/cp437.hpp"
#include "console/pc_keys.hpp"

namespace quorrin {
namespace {

// Virtual key codes the table needs (the console's values).
namespace vk {
constexpr std::uint16_t Cancel = 0x03;  // Ctrl+Pause, the break key
constexpr std::uint16_t Back = 0x08;
constexpr std::uint16_t Tab = 0x09;
constexpr std::uint16_t Clear = 0x0C;  // the keypad's 5 without NumLock
constexpr std::uint16_t Return = 0x0D;
constexpr std::uint16_t Shift = 0x10;
constexpr std::uint16_t Control = 0x11;
constexpr std::uint16_t Menu = 0x12;
constexpr std::uint16_t Pause = 0x13;
constexpr std::uint16_t Capital = 0x14;
constexpr std::uint16_t Escape = 0x1B;
constexpr std::uint16_t Space = 0x20;
constexpr std::uint16_t LeftWin = 0x5B;
constexpr std::uint16_t Apps = 0x5D;
constexpr std::uint16_t F1 = 0x70;
constexpr std::uint16_t F12 = 0x7B;
constexpr std::uint16_t NumLock = 0x90;
constexpr std::uint16_t Scroll = 0x91;
constexpr std::uint16_t LeftShift = 0xA0;
constexpr std::uint16_t RightMenu = 0xA5;
constexpr std::uint16_t KeyA = 'A';
constexpr std::uint16_t KeyC = 'C';
constexpr std::uint16_t KeyZ = 'Z';
}  // namespace vk

// The cursor block by virtual key; the keypad's keys without NumLock have
// the same virtual keys, as on the PC they have the same codes.
std::optional<PcKey> CursorKey(std::uint16_t virtual_key) {
  switch (virtual_key) {
    case 0x21:
      return PcKey::PgUp;
    case 0x22:
      return PcKey::PgDn;
    case 0x23:
      return PcKey::End;
    case 0x24:
      return PcKey::Home;
    case 0x25:
      return PcKey::Left;
    case 0x26:
      return PcKey::Up;
    case 0x27:
      return PcKey::Right;
    case 0x28:
      return PcKey::Down;
    case 0x2D:
      return PcKey::Ins;
    case 0x2E:
      return PcKey::Del;
    default:
      return std::nullopt;
  }
}

// The keys whose codes the PC gives from the modifier alone; Space only
// with Alt or Ctrl held, as alone it types its character.
std::optional<PcControlKey> ControlKey(std::uint16_t virtual_key, bool enhanced, bool modified) {
  switch (virtual_key) {
    case vk::Return:
      return enhanced ? PcControlKey::KeypadEnter : PcControlKey::Enter;
    case vk::Back:
      return PcControlKey::Backspace;
    case vk::Tab:
      return PcControlKey::Tab;
    case vk::Escape:
      return PcControlKey::Esc;
    case vk::Clear:
      return PcControlKey::Keypad5;
    case vk::Space:
      if (modified) return PcControlKey::Space;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool IsModifierOnly(std::uint16_t virtual_key) {
  switch (virtual_key) {
    case vk::Shift:
    case vk::Control:
    case vk::Menu:
    case vk::Capital:
    case vk::NumLock:
    case vk::Scroll:
    case vk::LeftWin:
    case vk::LeftWin + 1:
    case vk::Apps:
      return true;
    default:
      return virtual_key >= vk::LeftShift && virtual_key <= vk::RightMenu;
  }
}

constexpr ConsoleKeyPress BreakPress{ConsoleKeyPress::Break, Key{}};

constexpr ConsoleKeyPress Char(std::uint8_t c) {
  return ConsoleKeyPress{ConsoleKeyPress::Press, Key::Char(c)};
}
constexpr ConsoleKeyPress Special(std::uint8_t scan) {
  return ConsoleKeyPress{ConsoleKeyPress::Press, Key::Special(scan)};
}

// The main block's scan codes that Alt turns into 0 and a scan code: the
// letter rows as they are, the digit row and the two keys after it as
// 120..131.
std::optional<std::uint8_t> AltScan(std::uint16_t scan) {
  if ((scan >= 16 && scan <= 27) || (scan >= 30 && scan <= 41) || (scan >= 43 && scan <= 53)) {
    return static_cast<std::uint8_t>(scan);
  }
  if (scan >= 2 && scan <= 13) return static_cast<std::uint8_t>(scan + 118);
  return std::nullopt;
}

// Ctrl with a key that is not a letter, by scan code: the control codes the
// PC gives.
std::optional<std::uint8_t> CtrlCode(std::uint16_t scan) {
  switch (scan) {
    case 26:
      return std::uint8_t{27};  // [
    case 43:
      return std::uint8_t{28};  // backslash
    case 27:
      return std::uint8_t{29};  // ]
    case 7:
      return std::uint8_t{30};  // 6
    case 12:
      return std::uint8_t{31};  // -
    default:
      return std::nullopt;
  }
}

}  // namespace

ConsoleKeyPress PcKeyForConsole(const ConsoleKeyEvent& event) {
  if (!event.down || IsModifierOnly(event.virtual_key)) return {};
  const bool alt_key =
      (event.control & (ConsoleKeyEvent::LeftAlt | ConsoleKeyEvent::RightAlt)) != 0;
  const bool ctrl_key =
      (event.control & (ConsoleKeyEvent::LeftCtrl | ConsoleKeyEvent::RightCtrl)) != 0;
  const bool shift = (event.control & ConsoleKeyEvent::ShiftKey) != 0;
  const bool enhanced = (event.control & ConsoleKeyEvent::Enhanced) != 0;
  // AltGr is Ctrl+Alt to the console; the character it types is that
  // character.
  const bool alt_gr = alt_key && ctrl_key && event.character >= 0x20;
  const bool alt = alt_key && !alt_gr;
  const bool ctrl = ctrl_key && !alt_gr;
  const std::uint16_t v = event.virtual_key;

  if (v == vk::Cancel) return BreakPress;
  if (v == vk::Pause) return ctrl ? BreakPress : ConsoleKeyPress{};  // Pause alone holds the PC
  if (ctrl && !alt && (v == vk::KeyC || event.character == 3)) return BreakPress;

  const KeyMod mod = ModFromKeys(shift, ctrl, alt);
  if (v >= vk::F1 && v <= vk::F12) {
    return ConsoleKeyPress{ConsoleKeyPress::Press, PcSpecial(FunctionKey(v - vk::F1 + 1), mod)};
  }
  if (const auto key = CursorKey(v)) {
    return ConsoleKeyPress{ConsoleKeyPress::Press, PcSpecial(*key, mod)};
  }
  if (const auto control = ControlKey(v, enhanced, alt || ctrl)) {
    const auto key = PcControl(*control, mod);
    return key ? ConsoleKeyPress{ConsoleKeyPress::Press, *key} : ConsoleKeyPress{};
  }

  if (alt) {
    if (enhanced) return {};  // the grey keypad keys have no Alt code here
    if (const auto scan = AltScan(event.scan)) return Special(*scan);
    return {};
  }
  if (ctrl) {
    if (event.scan == 3) return Special(3);  // Ctrl+@, the NUL key
    if (const auto code = CtrlCode(event.scan)) return Char(*code);
    if (v >= vk::KeyA && v <= vk::KeyZ) return Char(static_cast<std::uint8_t>(v - vk::KeyA + 1));
    return {};
  }
  const char16_t c = event.character;
  if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) return {};
  if (const auto pc = Cp437FromCodepoint(c)) return Char(*pc);
  return {};
}

}  // namespace quorrin
