/*
 * Converts a keymap to line-based text and back. The writer puts out one line per key, then one
 * line per function string that some key refers to; the reader takes both kinds in any order. Both
 * sides split fields at blanks, so Escaped and Unescaped keep a string in one field.
 */
#include "testing/linux_keymap_text.hpp"

#include <array>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace quorrin {
namespace {

// The position in this table is the index into keysyms, so the order must match the keymap's own
// key order.
constexpr std::array<std::string_view, PcKeyCount> KeyNames = {
    "F1",  "F2",   "F3", "F4",   "F5",   "F6",    "F7",  "F8",   "F9",   "F10", "F11",
    "F12", "Home", "Up", "PgUp", "Left", "Right", "End", "Down", "PgDn", "Ins", "Del",
};

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0x1b) {
      out += "\\e";
    } else if (c == '\\') {
      // A blank is escaped too, because the reader would end the field there: a space becomes
      // \x20.
      out += "\\\\";
    } else if (c <= 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and stands for itself.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
    } else if (text[i + 1] == 'e') {
      out += '\x1b';
      ++i;
    } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i + 1];
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string LinuxKeymapText(const LinuxKeymap& keymap) {
  std::string out;
  std::array<bool, 256> used{};
  char field[32];
  for (std::size_t k = 0; k < KeyNames.size(); ++k) {
    out += KeyNames[k];
    for (const std::uint16_t keysym : keymap.keysyms[k]) {
      std::snprintf(field, sizeof field, " %04x", keysym);
      out += field;
      // The low byte of a function keysym selects its string: 010c marks 0c, so a "string 0c" line
      // follows the keys.
      if (keysym >> 8 == LinuxFunctionKeysym) used[keysym & 0xFFu] = true;
    }
    out += '\n';
  }
  for (std::size_t value = 0; value < used.size(); ++value) {
    if (!used[value]) continue;
    std::snprintf(field, sizeof field, "string %02zx ", value);
    out += field + Escaped(keymap.strings[value]) + '\n';
  }
  return out;
}

LinuxKeymap LinuxKeymapFromText(std::istream& in) {
  LinuxKeymap keymap;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "string") {
      std::string value, text;
      fields >> value;
      fields >> text;  // empty for a function key that sends nothing
      keymap.strings.at(std::stoul(value, nullptr, 16)) = Unescaped(text);
      continue;
    }
    std::size_t k = 0;
    while (k < KeyNames.size() && KeyNames[k] != name) ++k;
    if (k == KeyNames.size()) throw std::runtime_error("unknown key in a keymap: " + line);
    for (std::uint16_t& keysym : keymap.keysyms[k]) {
      std::string hex;
      if (!(fields >> hex)) throw std::runtime_error("a key without its four keysyms: " + line);
      keysym = static_cast<std::uint16_t>(std::stoul(hex, nullptr, 16));
    }
  }
  return keymap;
}

}  // namespace quorrin
