// ParseNumber and TextToInt on any bytes must agree with a second parser
// written plainly from the number syntax, with 64-bit arithmetic and none of
// the library's shortcuts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "numtext/number_text.hpp"

namespace {

struct Reference {
  bool ok = false;
  std::int64_t value = 0;  // in -2^31 .. 2^31-1 when ok
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a 32-bit pattern as a signed 32-bit number.
std::int64_t AsSigned32(std::int64_t pattern) {
  pattern %= 4294967296;
  if (pattern < 0) pattern += 4294967296;
  return pattern >= 2147483648 ? pattern - 4294967296 : pattern;
}

Reference ParseHex(std::string_view digits, bool negative) {
  if (digits.empty()) return {};
  // A digit that would push a set bit out of 32 bits fails: with the
  // leading zeros gone, at most 8 digits are left.
  std::size_t significant = 0;
  std::int64_t value = 0;
  for (char c : digits) {
    const int d = HexValue(c);
    if (d < 0) return {};
    if (significant > 0 || d != 0) ++significant;
    value = value * 16 + d;
    if (significant > 8) return {};
  }
  return {true, AsSigned32(negative ? -value : value)};
}

Reference ParseDecimal(std::string_view digits, bool negative) {
  if (digits.empty()) return {};
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {};
    if (value >= 268435456) return {};
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < -2147483648LL || value > 2147483647LL) return {};
  return {true, value};
}

Reference Parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return {};
  if (text[0] == '$') return ParseHex(text.substr(1), negative);
  return ParseDecimal(text, negative);
}

std::int64_t Low16Of(std::int64_t value) {
  std::int64_t low = value % 65536;
  if (low < 0) low += 65536;
  return low >= 32768 ? low - 65536 : low;
}

std::int64_t ToInt(std::string_view text) {
  while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
  const Reference r = Parse(text);
  return r.ok ? Low16Of(r.value) : 0;
}

// The second parser must itself give the known answers, or agreeing with
// it proves nothing.
void CheckReference() {
  struct Case {
    std::string_view text;
    std::int64_t value;
  };
  constexpr Case Cases[] = {
      {"7", 7},
      {" 7", 7},
      {"7 ", 0},
      {" ", 0},
      {"", 0},
      {"+5", 5},
      {"-3", -3},
      {"+", 0},
      {"-", 0},
      {"$A", 10},
      {"$a", 10},
      {"$", 0},
      {"$G", 0},
      {"-$A", -10},
      {"12a", 0},
      {"007", 7},
      {"70000", 4464},
      {"32768", -32768},
      {"-32769", 32767},
      {"2147483647", -1},
      {"2147483648", 0},
      {"-2147483648", 0},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"\t7", 0},
      {"-0", 0},
      {"$000000000FFFFFFFF", -1},
  };
  for (const Case& c : Cases) {
    FUZZ_CHECK(ToInt(c.text) == c.value, "reference TextToInt(\"%.*s\") = %lld, not %lld",
               static_cast<int>(c.text.size()), c.text.data(),
               static_cast<long long>(ToInt(c.text)), static_cast<long long>(c.value));
  }
  FUZZ_CHECK(Parse("-2147483648").ok && Parse("-2147483648").value == -2147483648LL,
             "reference parse of -2147483648");
  FUZZ_CHECK(!Parse("-2147483649").ok, "reference parse of -2147483649");
  FUZZ_CHECK(Parse("$80000000").value == -2147483648LL, "reference parse of $80000000");
}

void CheckText(std::string_view text) {
  const quorrin::ParsedNumber got = quorrin::ParseNumber(text);
  const Reference want = Parse(text);
  FUZZ_CHECK(got.ok == want.ok, "ParseNumber ok %d, reference %d", got.ok, want.ok);
  if (want.ok) {
    FUZZ_CHECK(got.value == want.value, "ParseNumber %d, reference %lld", got.value,
               static_cast<long long>(want.value));
  }
  const std::int16_t to_int = quorrin::TextToInt(text);
  FUZZ_CHECK(to_int == ToInt(text), "TextToInt %d, reference %lld", to_int,
             static_cast<long long>(ToInt(text)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CheckReference();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes as they are, without a terminator behind them, so a read past
  // the end shows.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckText(text);
  // The same text behind a blank and a sign, which the fuzzer would find
  // only slowly by itself.
  if (size > 0 && size < 64) {
    for (std::string_view prefix : {" ", "-", "+$", "-$", "  -"}) {
      std::string padded(prefix);
      padded.append(text);
      CheckText(padded);
    }
  }
  return 0;
}
