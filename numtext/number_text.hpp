// Number text: the one number syntax of the program, shared by the game's
// answer check and the console's number reading.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorrin {

struct ParsedNumber {
  bool ok = false;
  std::int32_t value = 0;
};

// Parses an optional sign, then decimal digits or "$" and hexadecimal digits,
// which must run to the end of the text. Leading blanks are the caller's job.
ParsedNumber ParseNumber(std::string_view text);

// Skips leading blanks (code 32 only), parses the rest and returns the low
// 16 bits of the value; any text that is not a number gives 0.
std::int16_t TextToInt(std::string_view text);

// Low 16 bits of a value, read as signed: the program's integers wrap.
constexpr std::int16_t Low16(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace quorrin
