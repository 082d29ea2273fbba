/*
 * Scans a capability string once from left to right, without expanding it, and stops at the first
 * % sequence it cannot accept. TakesOnlyNumbers picks a branch by the character after the % and
 * leaves what no other branch takes to SkipNumberOutput. They share the index i, which must end up
 * just past each accepted sequence.
 */
#include "console/terminal/terminfo_parameters.hpp"

#include <cstddef>

namespace quorrin {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// At most two digits from `i` on, which are skipped.
bool SkipSmallNumber(std::string_view s, std::size_t& i) {
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    ++i;
    ++digits;
  }
  return digits <= 2;
}

// A printf-style output after the %, from `i` (on its first character):
// [:][flags][width][.precision] and d, o, x, X or c.
bool SkipNumberOutput(std::string_view s, std::size_t& i) {
  if (i < s.size() && s[i] == ':') ++i;
  while (i < s.size() && (s[i] == '-' || s[i] == '+' || s[i] == '#' || s[i] == ' ')) ++i;
  if (!SkipSmallNumber(s, i)) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!SkipSmallNumber(s, i)) return false;
  }
  if (i >= s.size()) return false;
  const char conversion = s[i++];
  return conversion == 'd' || conversion == 'o' || conversion == 'x' || conversion == 'X' ||
         conversion == 'c';
}

}  // namespace

bool TakesOnlyNumbers(std::string_view s, int count) {
  constexpr std::string_view Operators = "+-*/m&|^=><AO!~?te;i%";
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i++] != '%') continue;
    if (i >= s.size()) return false;
    const char c = s[i];
    if (c == 'p') {
      // With a count of 2, %p2 passes and %p3 is refused, as 3 > 2.
      if (i + 1 >= s.size() || s[i + 1] < '1' || s[i + 1] - '0' > count) return false;
      i += 2;
    } else if (c == 'P' || c == 'g') {
      if (i + 1 >= s.size() || !IsLetter(s[i + 1])) return false;
      i += 2;
    } else if (c == '{') {
      ++i;
      std::size_t digits = 0;
      while (i < s.size() && IsDigit(s[i])) {
        ++i;
        ++digits;
      }
      if (digits == 0 || digits > 5 || i >= s.size() || s[i] != '}') return false;
      ++i;
    } else if (c == '\'') {
      // The quoted character may itself be a %; stepping over it keeps it from starting a
      // sequence.
      if (i + 2 >= s.size() || s[i + 2] != '\'') return false;
      i += 3;
    } else if (Operators.find(c) != std::string_view::npos) {
      // Tested before printed output, so - and + right after the % are arithmetic; as flags they
      // need the colon, as in %:-5d.
      ++i;
    } else if (!SkipNumberOutput(s, i)) {
      return false;
    }
  }
  return true;
}

}  // namespace quorrin
