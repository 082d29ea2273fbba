/*
 * Turns typed text into a 16-bit number. TextToInt drops leading blanks and hands the rest to
 * ParseNumber, which accumulates in unsigned 32-bit arithmetic and rejects what does not fit.
 * Low16 then wraps an accepted value. A failure travels back as ok = false and becomes 0 only in
 * TextToInt.
 */
#include "numtext/number_text.hpp"

#include <cstddef>

namespace quorrin {
namespace {

constexpr std::uint32_t DecimalLimit = 0x10000000;  // a value this large takes no more digits

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

ParsedNumber ParseNumber(std::string_view text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) return {};

  if (text[pos] == '$') {
    ++pos;
    if (pos == text.size()) return {};
    std::uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
      const int digit = HexDigit(text[pos]);
      if (digit < 0) return {};
      if ((value & 0xF0000000u) != 0) return {};  // a set bit would be shifted out
      value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Hexadecimal digits may fill all 32 bits, so $FFFFFFFF is -1 and -$FFFFFFFF is 1.
    if (negative) value = 0u - value;
    return {true, static_cast<std::int32_t>(value)};
  }

  // Accumulate unsigned so 10 x 268,435,455 + 9 cannot overflow; the sign
  // check below decides what fits.
  std::uint32_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return {};
    if (magnitude >= DecimalLimit) return {};
    magnitude = magnitude * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (magnitude == 0) return {true, 0};
  if (negative) {
    // The negative side reaches one further: 2147483648 is accepted only with a minus.
    if (magnitude > 0x80000000u) return {};
    return {true, static_cast<std::int32_t>(0u - magnitude)};
  }
  if (magnitude > 0x7FFFFFFFu) return {};
  return {true, static_cast<std::int32_t>(magnitude)};
}

std::int16_t TextToInt(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  const ParsedNumber parsed = ParseNumber(text.substr(start));
  // 40000 parses but wraps to -25536, and 65536 wraps to 0.
  return parsed.ok ? Low16(parsed.value) : std::int16_t{0};
}

}  // namespace quorrin
