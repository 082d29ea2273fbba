/*
 * Checks number parsing at two levels: ParseNumber reports success and a 32-bit value, while
 * TextToInt also skips leading blanks, keeps the low 16 bits and gives 0 for text it refuses.
 * Tables pin the edges, then random texts compare TextToInt with ReferenceTextToInt, a separate
 * reading of the same syntax. A change to the syntax or the ranges has to be made in the tables
 * and the reference alike.
 */
#include "numtext/number_text.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>

namespace quorrin {
namespace {

struct TextCase {
  std::string text;
  std::int16_t value;
};

class TextToIntTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextToIntTest, GivesTheLow16BitsOrZero) {
  EXPECT_EQ(TextToInt(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// A 0 can mean refused text or low bits that are all zero: 2147483648 is out of range, while
// -2147483648 is valid but ends in sixteen zero bits. 40000 gives 40000 - 65536 = -25536.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToIntTest,
    testing::Values(
        // Plain digits, blanks and signs.
        TextCase{"7", 7}, TextCase{" 7", 7}, TextCase{"   42", 42}, TextCase{"7 ", 0},
        TextCase{" ", 0}, TextCase{"", 0}, TextCase{"\t7", 0}, TextCase{"+5", 5},
        TextCase{"-3", -3}, TextCase{"+", 0}, TextCase{"-", 0}, TextCase{"- 3", 0},
        TextCase{"-0", 0}, TextCase{"+0", 0}, TextCase{"007", 7}, TextCase{"12a", 0},
        TextCase{"a", 0}, TextCase{"--1", 0},
        // Hexadecimal.
        TextCase{"$A", 10}, TextCase{"$a", 10}, TextCase{"$", 0}, TextCase{"$G", 0},
        TextCase{"-$A", -10}, TextCase{"+$ff", 255}, TextCase{"$FFFFFFFF", -1},
        TextCase{"$0000000000FF", 255}, TextCase{"$100000000", 0}, TextCase{"-$1", -1},
        TextCase{"$12345678", 0x5678}, TextCase{"$8000", -32768},
        // Truncation to 16 bits and the 32-bit range on both sides.
        TextCase{"70000", 4464}, TextCase{"40000", -25536}, TextCase{"32767", 32767},
        TextCase{"32768", -32768}, TextCase{"-32768", -32768}, TextCase{"-32769", 32767},
        TextCase{"2147483647", -1}, TextCase{"2147483648", 0}, TextCase{"-2147483648", 0},
        TextCase{"-2147483647", 1}, TextCase{"-2147483649", 0}, TextCase{"268435455", -1},
        TextCase{"2684354559", 0}, TextCase{"0000000000000000000007", 7},
        // Every one-character text: digits give themselves, all else 0.
        TextCase{"0", 0}, TextCase{"9", 9}, TextCase{std::string(1, '\0'), 0}, TextCase{"\r", 0},
        TextCase{std::string(1, '\xff'), 0}));

TEST(ParseNumberTest, ReportsSuccessAndTheFull32BitValue) {
  struct Case {
    std::string text;
    bool ok;
    std::int32_t value;
  };
  const Case cases[] = {
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$FFFFFFFF", true, -1},
      {"$7FFFFFFF", true, INT32_MAX},
      {"-$80000000", true, INT32_MIN},
      {"$100000000", false, 0},
      {"0", true, 0},
      {"-0", true, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"4294967296", false, 0},
      {"268435456", true, 268435456},
      {"2684354560", false, 0},
  };
  for (const Case& c : cases) {
    const ParsedNumber parsed = ParseNumber(c.text);
    EXPECT_EQ(parsed.ok, c.ok) << '"' << c.text << '"';
    // For refused text only the flag is compared; the value column is not checked.
    if (c.ok) {
      EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
    }
  }
}

// A second, deliberately plain reading of the syntax, in 64-bit arithmetic,
// to compare against on random texts.
std::int16_t ReferenceTextToInt(const std::string& raw) {
  // Only spaces are skipped, so a tab stays in the text and makes it fail.
  std::size_t i = raw.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  std::string t = raw.substr(i);
  bool neg = false;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    t.erase(0, 1);
  }
  if (t.empty()) return 0;
  std::int64_t v = 0;
  if (t[0] == '$') {
    t.erase(0, 1);
    if (t.empty()) return 0;
    for (char c : t) {
      int d = std::isxdigit(static_cast<unsigned char>(c))
                  ? std::stoi(std::string(1, c), nullptr, 16)
                  : -1;
      // Checked before multiplying, so v stays below 2^32: "$FFFFFFFF" passes, a ninth significant
      // digit does not. Leading zeros keep v at 0 and never trip it.
      if (d < 0 || v >= (std::int64_t{1} << 28)) return 0;
      v = v * 16 + d;
    }
    if (neg) v = -v;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
  }
  for (char c : t) {
    // Stopping at 2^28 refuses no valid number, since 268435456 * 10 is already beyond 32 bits
    // signed.
    if (c < '0' || c > '9' || v >= 268435456) return 0;
    v = v * 10 + (c - '0');
  }
  if (neg) v = -v;
  // Tested after the sign is applied, because -2147483648 fits and 2147483648 does not.
  if (v > INT32_MAX || v < INT32_MIN) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

TEST(TextToIntTest, AgreesWithAPlainReadingOnRandomTexts) {
  // The fixed seed gives the same texts on every run, so a mismatch can be reproduced.
  std::mt19937 rng(12345);
  const std::string alphabet = "0123456789 +-$aAfFgG\t";
  for (int n = 0; n < 200000; ++n) {
    std::string text;
    // Lengths run from 0 to 13, enough for empty texts and for numbers past the 32-bit range.
    const int len = static_cast<int>(rng() % 14);
    for (int k = 0; k < len; ++k) {
      // Mostly number-like characters, sometimes any byte at all.
      text += (rng() % 8 == 0) ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    }
    ASSERT_EQ(TextToInt(text), ReferenceTextToInt(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace quorrin
