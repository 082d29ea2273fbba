// The key table on its own, and the decoder reading a terminal's table
// before its own knowledge of the VT forms.
#include "console/terminal/key_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "console/terminal/key_decoder.hpp"

namespace quorrin {

// Checks a table that binds byte strings to keys, first through its own lookups and then through a
// KeyDecoder built on it. The lookup tests pass bytes straight to Look, while the decoding cases
// go through Decode, which makes a fresh decoder for each call, so nothing pending carries over,
// and compare the whole list of keys. The PrintTo overloads let GoogleTest show keys and cases
// readably when a check fails; this one prints the character code if it is nonzero and the scan
// code otherwise.
void PrintTo(const Key& key, std::ostream* os) {
  *os << (key.code != 0 ? "Char(" : "Special(") << int{key.code != 0 ? key.code : key.scan} << ")";
}

namespace {

const std::string E = "\x1b";

// The span borrows the string's bytes. A temporary such as E + "[23~" lasts only to the end of the
// full expression, so the span must be used up within it.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

Key S(int scan) {
  return Key::Special(static_cast<std::uint8_t>(scan));
}

std::vector<Key> Decode(const KeyTable& table, const std::string& bytes) {
  KeyDecoder decoder(true, table);
  std::vector<Key> out;
  decoder.Feed(AsBytes(bytes), 0, out);
  // The bytes are fed at time 0, so this is the moment the decoder stops waiting for more. Input
  // that could still grow, such as a lone ESC at the end, comes out here.
  decoder.Expire(KeyDecoder::EscTimeout, out);
  return out;
}

// The first and third strings do not start with ESC, the second has nothing after it, and the
// fourth is MaxLength + 1 bytes long. That leaves ESC [ A.
TEST(KeyTable, TakesOnlyEscapeSequencesOfBoundedLength) {
  const KeyTable table({{"a", S(72)},
                        {E, S(72)},
                        {"\x7f", S(72)},
                        {E + std::string(KeyTable::MaxLength, '1'), S(72)},
                        {E + "[A", S(72)}});
  EXPECT_EQ(table.Size(), 1u);
}

// List order is precedence: 133 stands before 84 and is kept.
TEST(KeyTable, TheFirstBindingOfTheSameBytesWins) {
  const KeyTable table({{E + "[23~", S(133)}, {E + "[23~", S(84)}});
  const KeyTable::Match match = table.Look(AsBytes(E + "[23~"));
  EXPECT_TRUE(match.exact);
  EXPECT_EQ(match.key, S(133));
}

// The two flags are independent. ESC [ 1 is a binding and also begins ESC [ 1 ; 5 A, so both are
// set; a full match alone does not set longer, as ESC [ 2 ~ shows.
TEST(KeyTable, TellsExactMatchesFromBeginnings) {
  const KeyTable table({{E + "[1", S(71)}, {E + "[1;5A", S(141)}, {E + "[2~", S(82)}});
  const auto look = [&](const std::string& bytes) { return table.Look(AsBytes(bytes)); };
  EXPECT_TRUE(look(E + "[1").exact);
  EXPECT_TRUE(look(E + "[1").longer);
  EXPECT_FALSE(look(E + "[1;").exact);
  EXPECT_TRUE(look(E + "[1;").longer);
  EXPECT_TRUE(look(E + "[2~").exact);
  EXPECT_FALSE(look(E + "[2~").longer);
  EXPECT_FALSE(look(E + "[3").exact);
  EXPECT_FALSE(look(E + "[3").longer);
}

// Alt replaces Ctrl or Shift instead of adding to it. An unchanged result does not by itself mean
// that a key lacks an Alt code, since 152 also comes back as it was.
TEST(KeyTable, AltOfAKeyIsThePcAltCode) {
  EXPECT_EQ(WithAlt(S(72)), S(152));                 // Up
  EXPECT_EQ(WithAlt(S(141)), S(152));                // Ctrl+Up
  EXPECT_EQ(WithAlt(S(59)), S(104));                 // F1
  EXPECT_EQ(WithAlt(S(135)), S(139));                // Shift+F11
  EXPECT_EQ(WithAlt(S(152)), S(152));                // already Alt
  EXPECT_EQ(WithAlt(S(15)), S(15));                  // Shift+Tab has no Alt code
  EXPECT_EQ(WithAlt(Key::Char('a')), S(30));         // Alt+A
  EXPECT_EQ(WithAlt(Key::Char(13)), Key::Char(13));  // Enter stays
}

// What a terminal's table makes of the bytes, beside the VT forms every
// terminal is read with.
struct DecodingCase {
  // Also the test's name in GoogleTest, so it must be unique and a valid identifier part, without
  // spaces or punctuation.
  const char* name;
  std::vector<KeyBinding> table;
  std::string bytes;
  std::vector<Key> keys;
};

void PrintTo(const DecodingCase& c, std::ostream* out) {
  *out << c.name;
}

class KeyTableDecoding : public testing::TestWithParam<DecodingCase> {};

TEST_P(KeyTableDecoding, GivesTheKeys) {
  const DecodingCase& c = GetParam();
  EXPECT_EQ(Decode(KeyTable(c.table), c.bytes), c.keys);
}

// Bindings add to the VT forms: the first case makes ESC [ A give 59, yet ESC [ B still gives 80.
// A leading ESC turns 83 into 163, but 15 has no Alt code, so there the ESC stays a key of its
// own. The bytes c3 a9 are UTF-8 for an accented e, which is 130 in code page 437.
INSTANTIATE_TEST_SUITE_P(
    , KeyTableDecoding,
    testing::Values(
        // A made-up terminal whose F1 sends what the VT forms call Up.
        DecodingCase{"ATablesBindingWinsOverTheVtForm",
                     {{E + "[A", S(59)}, {E + "[q", S(83)}},
                     E + "[A" + E + "[q" + E + "[B",
                     {S(59), S(83), S(80)}},
        // ESC Tab (the Linux console's Shift+Tab) and an rxvt-style $ form.
        DecodingCase{"ABindingOutsideTheVtGrammarEndsWhereTheBindingDoes",
                     {{E + "\t", S(15)}, {E + "[3$", S(83)}},
                     E + "\t" + E + "[3$\r" + E + "[3$",
                     {S(15), S(83), Key::Char(13), S(83)}},
        DecodingCase{"EscBeforeABindingIsAltWithItsKey",
                     {{E + "[q", S(83)}, {E + "\t", S(15)}},
                     E + E + "[q",
                     {S(163)}},
        DecodingCase{"EscBeforeABindingWithoutAnAltCodeIsEscThenTheKey",
                     {{E + "[q", S(83)}, {E + "\t", S(15)}},
                     E + E + "\t",
                     {Key::Char(27), S(15)}},
        DecodingCase{"ABindingOthersExtendIsTakenWhenTheTerminalFallsSilent",
                     {{E + "[1", S(71)}, {E + "[1;5A", S(141)}},
                     E + "[1",
                     {S(71)}},
        DecodingCase{"TheLongerBindingWhenItsBytesCome",
                     {{E + "[1", S(71)}, {E + "[1;5A", S(141)}},
                     E + "[1;5A",
                     {S(141)}},
        DecodingCase{"TextStillArrivesAsText",
                     {{E + "[A", S(72)}},
                     "a\xc3\xa9\r",
                     {Key::Char('a'), Key::Char(130), Key::Char(13)}},
        DecodingCase{"ALoneEscStillArrivesAsEsc", {{E + "[A", S(72)}}, E, {Key::Char(27)}}),
    [](const testing::TestParamInfo<DecodingCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace quorrin
