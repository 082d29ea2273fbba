// The PC character set: how each code 0..255 looks, and which code a typed
// Unicode character stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorrin {

// The Unicode character that shows the code (0 shows as a blank, 255 as a
// no-break space, 1 as a smiling face).
char32_t Cp437Codepoint(std::uint8_t code);

// A printable ASCII character that stands in for the code where Unicode
// cannot be shown.
char Cp437AsciiStandIn(std::uint8_t code);

// The code of a typed character: ASCII is itself, others by the glyph table;
// nullopt when the PC has no such character.
std::optional<std::uint8_t> Cp437FromCodepoint(char32_t codepoint);

void AppendUtf8(char32_t codepoint, std::string& out);

}  // namespace quorrin
