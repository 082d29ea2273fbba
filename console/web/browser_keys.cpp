#include "console/web/browser_keys.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/cp437.hpp"
#include "console/pc_keys.hpp"

namespace quorrin {
namespace {

// The keys without a character, by the browser's name for them; their
// codes with each modifier are the console's own.
struct SpecialKey {
  std::string_view code;
  PcKey key;
};

constexpr SpecialKey SpecialKeys[] = {
    {"F1", FunctionKey(1)},     {"F2", FunctionKey(2)},       {"F3", FunctionKey(3)},
    {"F4", FunctionKey(4)},     {"F5", FunctionKey(5)},       {"F6", FunctionKey(6)},
    {"F7", FunctionKey(7)},     {"F8", FunctionKey(8)},       {"F9", FunctionKey(9)},
    {"F10", FunctionKey(10)},   {"F11", FunctionKey(11)},     {"F12", FunctionKey(12)},
    {"Home", PcKey::Home},      {"ArrowUp", PcKey::Up},       {"PageUp", PcKey::PgUp},
    {"ArrowLeft", PcKey::Left}, {"ArrowRight", PcKey::Right}, {"End", PcKey::End},
    {"ArrowDown", PcKey::Down}, {"PageDown", PcKey::PgDn},    {"Insert", PcKey::Ins},
    {"Delete", PcKey::Del},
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

// The keys whose codes the PC gives from the modifier alone: the keypad's
// 5 only while NumLock is off (no character), Space only with Alt or Ctrl
// held, as alone it types its character.
std::optional<PcControlKey> ControlKey(std::string_view code, char32_t character, bool modified) {
  if (code == "Enter") return PcControlKey::Enter;
  if (code == "NumpadEnter") return PcControlKey::KeypadEnter;
  if (code == "Backspace") return PcControlKey::Backspace;
  if (code == "Tab") return PcControlKey::Tab;
  if (code == "Escape") return PcControlKey::Esc;
  if (code == "Numpad5" && character == 0) return PcControlKey::Keypad5;
  if (modified && character == U' ') return PcControlKey::Space;
  return std::nullopt;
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

  // A character typed with AltGr (reported by some systems as Ctrl+Alt) is
  // that character.
  const bool alt_gr = key.ctrl && key.alt && key.character >= 0x20;
  const bool alt = key.alt && !alt_gr;
  const bool ctrl = key.ctrl && !alt_gr;
  const KeyMod mod = ModFromKeys(key.shift, key.ctrl, key.alt);

  // Keys without a character; the keypad's only while NumLock is off.
  std::string_view code = key.code;
  if (const KeypadKey* k = Find(KeypadKeys, code); k && key.character == 0) code = k->as;
  if (const SpecialKey* s = Find(SpecialKeys, code)) {
    return PcKeyPress{PcKeyPress::Press, PcSpecial(s->key, mod)};
  }
  if (const auto control = ControlKey(code, key.character, alt || ctrl)) {
    const auto pc = PcControl(*control, mod);
    return pc ? PcKeyPress{PcKeyPress::Press, *pc} : PcKeyPress{};
  }

  if (alt) {
    if (const ScanCode* s = Find(AltScanCodes, code)) return Special(s->scan);
    return {};
  }
  if (ctrl) {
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
