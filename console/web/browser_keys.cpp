#include "console/web/browser_keys.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/cp437.hpp"

namespace quorrin {
namespace {

// A key without a character: its scan codes plain, with Shift, Ctrl and Alt.
struct SpecialKey {
  std::string_view code;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr SpecialKey SpecialKeys[] = {
    {"F1", 59, 84, 94, 104},         {"F2", 60, 85, 95, 105},          {"F3", 61, 86, 96, 106},
    {"F4", 62, 87, 97, 107},         {"F5", 63, 88, 98, 108},          {"F6", 64, 89, 99, 109},
    {"F7", 65, 90, 100, 110},        {"F8", 66, 91, 101, 111},         {"F9", 67, 92, 102, 112},
    {"F10", 68, 93, 103, 113},       {"F11", 133, 135, 137, 139},      {"F12", 134, 136, 138, 140},
    {"Home", 71, 71, 119, 151},      {"ArrowUp", 72, 72, 141, 152},    {"PageUp", 73, 73, 132, 153},
    {"ArrowLeft", 75, 75, 115, 155}, {"ArrowRight", 77, 77, 116, 157}, {"End", 79, 79, 117, 159},
    {"ArrowDown", 80, 80, 145, 160}, {"PageDown", 81, 81, 118, 161},   {"Insert", 82, 82, 146, 162},
    {"Delete", 83, 83, 147, 163},
};

// The keypad's keys when NumLock is off: they are the cursor keys.
struct KeypadKey {
  std::string_view code;
  std::string_view as;
};
constexpr KeypadKey KeypadKeys[] = {
    {"Numpad7", "Home"},         {"Numpad8", "ArrowUp"},    {"Numpad9", "PageUp"},
    {"Numpad4", "ArrowLeft"},    {"Numpad6", "ArrowRight"}, {"Numpad1", "End"},
    {"Numpad2", "ArrowDown"},    {"Numpad3", "PageDown"},   {"Numpad0", "Insert"},
    {"NumpadDecimal", "Delete"},
};

// Scan codes of the main block's keys, which Alt turns into 0 and the scan
// code: letters, digits and the punctuation keys, by their place on the
// keyboard.
struct ScanCode {
  std::string_view code;
  std::uint8_t scan;
};
constexpr ScanCode AltScanCodes[] = {
    {"KeyQ", 16},      {"KeyW", 17},      {"KeyE", 18},        {"KeyR", 19},
    {"KeyT", 20},      {"KeyY", 21},      {"KeyU", 22},        {"KeyI", 23},
    {"KeyO", 24},      {"KeyP", 25},      {"BracketLeft", 26}, {"BracketRight", 27},
    {"KeyA", 30},      {"KeyS", 31},      {"KeyD", 32},        {"KeyF", 33},
    {"KeyG", 34},      {"KeyH", 35},      {"KeyJ", 36},        {"KeyK", 37},
    {"KeyL", 38},      {"Semicolon", 39}, {"Quote", 40},       {"Backquote", 41},
    {"Backslash", 43}, {"KeyZ", 44},      {"KeyX", 45},        {"KeyC", 46},
    {"KeyV", 47},      {"KeyB", 48},      {"KeyN", 49},        {"KeyM", 50},
    {"Comma", 51},     {"Period", 52},    {"Slash", 53},       {"Digit1", 120},
    {"Digit2", 121},   {"Digit3", 122},   {"Digit4", 123},     {"Digit5", 124},
    {"Digit6", 125},   {"Digit7", 126},   {"Digit8", 127},     {"Digit9", 128},
    {"Digit0", 129},   {"Minus", 130},    {"Equal", 131},
};

// Ctrl with a key that is not a letter: the control codes the PC gives.
constexpr ScanCode CtrlCodes[] = {
    {"BracketLeft", 27}, {"Backslash", 28}, {"BracketRight", 29}, {"Digit6", 30}, {"Minus", 31},
};

template <typename Entry, std::size_t N>
const Entry* Find(const Entry (&table)[N], std::string_view code) {
  for (const Entry& entry : table) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

constexpr PcKeyPress BreakPress{PcKeyPress::Break, Key{}};

constexpr PcKeyPress Char(std::uint8_t c) {
  return PcKeyPress{PcKeyPress::Press, Key::Char(c)};
}
constexpr PcKeyPress Special(std::uint8_t scan) {
  return PcKeyPress{PcKeyPress::Press, Key::Special(scan)};
}

bool IsModifierOnly(std::string_view code) {
  for (std::string_view m : {"Shift", "Control", "Alt", "Meta", "OS", "CapsLock", "NumLock",
                             "ScrollLock", "Fn", "AltGraph"}) {
    if (code.starts_with(m)) return true;
  }
  return false;
}

// Tab switching and closing, the window and the browser itself.
bool BrowserKeeps(const BrowserKey& key) {
  if (key.ctrl && !key.alt) {
    for (std::string_view c : {"KeyW", "KeyT", "KeyN", "KeyQ", "Tab", "PageUp", "PageDown", "F4"}) {
      if (key.code == c) return true;
    }
  }
  return key.alt && !key.ctrl && key.code == "F4";
}

// The letter a..z the key stands for under Ctrl: the typed letter, or on a
// layout without Latin letters the letter of the key's place.
std::optional<char32_t> CtrlLetter(const BrowserKey& key) {
  const char32_t c = key.character | 0x20;
  if (c >= U'a' && c <= U'z' && (key.character < 0x80)) return c;
  if (key.code.size() == 4 && key.code.starts_with("Key")) {
    return static_cast<char32_t>(key.code[3] - 'A' + 'a');
  }
  return std::nullopt;
}

PcKeyPress Translate(const BrowserKey& key) {
  if (key.code == "Pause" || key.code == "Cancel") {
    // Pause alone holds the PC until the next key; only Ctrl+Break reaches
    // the program.
    return key.ctrl ? BreakPress : PcKeyPress{};
  }
  if (key.ctrl && key.shift && !key.alt && key.code == "KeyB") return BreakPress;
  if (IsModifierOnly(key.code)) return {};

  // Keys without a character; the keypad's only while NumLock is off.
  std::string_view code = key.code;
  if (const KeypadKey* k = Find(KeypadKeys, code); k && key.character == 0) code = k->as;
  if (const SpecialKey* s = Find(SpecialKeys, code)) {
    if (key.alt) return Special(s->alt);
    if (key.ctrl) return Special(s->ctrl);
    return Special(key.shift ? s->shift : s->plain);
  }

  // Keys whose character is a control code.
  const bool enter = code == "Enter" || code == "NumpadEnter";
  if (enter) {
    if (key.alt) return code == "Enter" ? Special(28) : PcKeyPress{};
    return Char(key.ctrl ? 10 : keycode::Enter);
  }
  if (code == "Backspace") {
    if (key.alt) return Special(14);
    return Char(key.ctrl ? 127 : keycode::Backspace);
  }
  if (code == "Tab") {
    if (key.alt) return Special(165);
    if (key.ctrl) return Special(148);
    return key.shift ? Special(15) : Char(9);
  }
  if (code == "Escape") return key.alt ? Special(1) : Char(keycode::Esc);

  // A character typed with AltGr (reported by some systems as Ctrl+Alt) is
  // that character.
  const bool alt_gr = key.ctrl && key.alt && key.character >= 0x20;
  if (key.alt && !alt_gr) {
    if (key.character == U' ') return Char(' ');
    if (const ScanCode* s = Find(AltScanCodes, code)) return Special(s->scan);
    return {};
  }
  if (key.ctrl && !alt_gr) {
    if (key.character == U' ') return Char(' ');
    if (code == "Digit2") return Special(3);  // Ctrl+@, the NUL key
    if (const ScanCode* c = Find(CtrlCodes, code)) return Char(c->scan);
    if (const auto letter = CtrlLetter(key))
      return Char(static_cast<std::uint8_t>(*letter - U'a' + 1));
    return {};
  }
  if (key.character < 0x20 || key.character == 0x7F) return {};
  if (const auto pc = Cp437FromCodepoint(key.character)) return Char(*pc);
  return {};
}

}  // namespace

PcKeyPress PcKeyFor(const BrowserKey& key) {
  PcKeyPress press = Translate(key);
  press.browser_keeps = BrowserKeeps(key);
  return press;
}

}  // namespace quorrin
