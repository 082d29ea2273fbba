// The key table on its own, and the decoder reading a terminal's table
// before its own knowledge of the VT forms.
#include "console/key_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "console/key_decoder.hpp"

namespace quorrin {

void PrintTo(const Key& key, std::ostream* os) {
  *os << (key.code != 0 ? "Char(" : "Special(") << int{key.code != 0 ? key.code : key.scan} << ")";
}

namespace {

const std::string E = "\x1b";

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
  decoder.Expire(KeyDecoder::EscTimeout, out);
  return out;
}

TEST(KeyTable, TakesOnlyEscapeSequencesOfBoundedLength) {
  const KeyTable table({{"a", S(72)},
                        {E, S(72)},
                        {"\x7f", S(72)},
                        {E + std::string(KeyTable::MaxLength, '1'), S(72)},
                        {E + "[A", S(72)}});
  EXPECT_EQ(table.Size(), 1u);
}

TEST(KeyTable, TheFirstBindingOfTheSameBytesWins) {
  const KeyTable table({{E + "[23~", S(133)}, {E + "[23~", S(84)}});
  const KeyTable::Match match = table.Look(AsBytes(E + "[23~"));
  EXPECT_TRUE(match.exact);
  EXPECT_EQ(match.key, S(133));
}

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

TEST(KeyTableDecoding, ATablesBindingWinsOverTheVtForm) {
  // A made-up terminal whose F1 sends what the VT forms call Up.
  const KeyTable table({{E + "[A", S(59)}, {E + "[q", S(83)}});
  EXPECT_EQ(Decode(table, E + "[A" + E + "[q" + E + "[B"), (std::vector<Key>{S(59), S(83), S(80)}));
}

TEST(KeyTableDecoding, ABindingOutsideTheVtGrammarEndsWhereTheBindingDoes) {
  // ESC Tab (the Linux console's Shift+Tab) and an rxvt-style $ form.
  const KeyTable table({{E + "\t", S(15)}, {E + "[3$", S(83)}});
  EXPECT_EQ(Decode(table, E + "\t" + E + "[3$\r" + E + "[3$"),
            (std::vector<Key>{S(15), S(83), Key::Char(13), S(83)}));
}

TEST(KeyTableDecoding, EscBeforeABindingIsAltWithItsKey) {
  const KeyTable table({{E + "[q", S(83)}, {E + "\t", S(15)}});
  EXPECT_EQ(Decode(table, E + E + "[q"), (std::vector<Key>{S(163)}));
  EXPECT_EQ(Decode(table, E + E + "\t"), (std::vector<Key>{Key::Char(27), S(15)}));
}

TEST(KeyTableDecoding, ABindingOthersExtendIsTakenWhenTheTerminalFallsSilent) {
  const KeyTable table({{E + "[1", S(71)}, {E + "[1;5A", S(141)}});
  EXPECT_EQ(Decode(table, E + "[1"), (std::vector<Key>{S(71)}));
  EXPECT_EQ(Decode(table, E + "[1;5A"), (std::vector<Key>{S(141)}));
}

TEST(KeyTableDecoding, TextStillArrivesAsText) {
  const KeyTable table({{E + "[A", S(72)}});
  EXPECT_EQ(Decode(table, "a\xc3\xa9\r"),
            (std::vector<Key>{Key::Char('a'), Key::Char(130), Key::Char(13)}));
  EXPECT_EQ(Decode(table, E), (std::vector<Key>{Key::Char(27)}));
}

}  // namespace
}  // namespace quorrin
