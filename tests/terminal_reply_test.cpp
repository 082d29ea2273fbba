// The terminal's answers at start among the keys: found, and never keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/terminal/key_decoder.hpp"
#include "console/terminal/terminal_reply.hpp"

namespace quorrin {
namespace {

// Feeds terminal answers mixed with typed characters to a KeyDecoder and checks that the answers
// end up in its Replies() while only the typed characters come out as keys. Cases() supplies the
// table; the parameterised test plays each row twice, as whole reads and byte by byte, with a new
// decoder each time, then calls Expire so that input still held back is settled before comparing.
// Time is passed in with each chunk, so no test waits. The last test checks the contrast and
// luminance formulas by themselves.
constexpr Micros Timeout = KeyDecoder::EscTimeout;
const std::string E = "\x1b";
const std::string ST = E + "\\";

// The span only points into the string, so the string must outlive the call that uses it. A
// temporary argument lasts until the end of the full expression, which covers a Feed call.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One read: its bytes and the time in microseconds at which they arrive. Times within a case must
// not go backwards.
struct Chunk {
  Micros at;
  std::string bytes;
};

// Rows are filled by position and the defaults mean that no such answer is expected. A row that
// names a cursor style must therefore spell out the background, the count and the utf8 flag before
// it.
struct ReplyCase {
  const char* name;
  std::vector<Chunk> input;
  std::string keys;  // the characters typed, in order
  std::optional<Rgb> background = std::nullopt;
  // Compared with the number of device attributes answers seen, not with their parameters:
  // "[?64;1;2;...c" still counts as 1.
  std::uint32_t device_attributes = 0;
  // False makes single bytes such as 0x9d, 0x9c and 0x9b act as control characters; in UTF-8 the
  // same controls arrive as two bytes, 0xc2 first.
  bool utf8 = true;
  // Empty differs from 0, since an answer with Ps left out is reported as style 0.
  std::optional<int> cursor_style = std::nullopt;  // DECSCUSR's Ps reported
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of the
// struct.
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name;
}

const Rgb White{1, 1, 1};
const Rgb Black{0, 0, 0};

// A channel is divided by the largest value its digits can hold: "80" is 128/255, "800" is
// 2048/4095 and "8" is 8/15. Malformed or foreign answers mostly end in a typed x, which must be
// the only key: the answer is swallowed whole and decoding then resumes. In the rows with raw
// control bytes the literal is split after the escape, because a hex escape takes every hex digit
// that follows and would swallow the "11".
std::vector<ReplyCase> Cases() {
  const std::string xterm_da1 = E + "[?64;1;2;6;9;15;16;17;18;21;22;28c";
  const std::string white = E + "]11;rgb:ffff/ffff/ffff" + ST;
  return {
      {"xterm: colour with ST, then DA1", {{0, white + xterm_da1}}, "", White, 1},
      {"colour with BEL", {{0, E + "]11;rgb:0000/0000/0000\x07"}}, "", Black},
      {"two-digit channels", {{0, E + "]11;rgb:ff/80/00\x07"}}, "", Rgb{1, 128 / 255.0, 0}},
      {"one-digit channels", {{0, E + "]11;rgb:f/0/8" + ST}}, "", Rgb{1, 0, 8 / 15.0}},
      {"three-digit channels",
       {{0, E + "]11;rgb:fff/000/800" + ST}},
       "",
       Rgb{1, 0, 0x800 / 4095.0}},
      {"rgba: with alpha", {{0, E + "]11;rgba:ffff/ffff/ffff/0000" + ST}}, "", White},
      {"upper-case hex", {{0, E + "]11;rgb:FFFF/FFFF/FFFF\x07"}}, "", White},
      {"VT100 and libvterm DA1", {{0, E + "[?1;2c"}}, "", std::nullopt, 1},
      {"Linux console DA1", {{0, E + "[?6c"}}, "", std::nullopt, 1},
      {"kitty DA1", {{0, E + "[?62;c"}}, "", std::nullopt, 1},
      {"VTE DA1", {{0, E + "[?65;1;9c"}}, "", std::nullopt, 1},
      {"keys before, between and after",
       {{0, "ab" + white + "c" + xterm_da1 + "d"}},
       "abcd",
       White,
       1},
      {"split across reads, keys around it",
       {{0, "x" + E + "]1"},
        {10, "1;rgb:ff"},
        {20, "ff/ffff/ffff" + E},
        {30, "\\y" + E + "[?6"},
        {40, "4;1cz"}},
       "xyz",
       White,
       1},
      {"an Esc typed just before the answer", {{0, E + white}}, "\x1b", White},
      {"late: long after the keys",
       {{0, "5\r"}, {10 * Timeout, white + E + "[?1;2c"}, {11 * Timeout, "6"}},
       "5\r6",
       White,
       1},
      {"other OSC answers are no background", {{0, E + "]10;rgb:0/0/0" + ST + "x"}}, "x"},
      {"bad hex digit", {{0, E + "]11;rgb:ffzf/ffff/ffff" + ST + "x"}}, "x"},
      {"five-digit channel", {{0, E + "]11;rgb:fffff/ffff/ffff" + ST + "x"}}, "x"},
      {"empty channel", {{0, E + "]11;rgb://ffff" + ST + "x"}}, "x"},
      {"two channels", {{0, E + "]11;rgb:ffff/ffff" + ST + "x"}}, "x"},
      {"four channels without rgba", {{0, E + "]11;rgb:f/f/f/f" + ST + "x"}}, "x"},
      {"colour by name", {{0, E + "]11;white" + ST + "x"}}, "x"},
      {"the question echoed back", {{0, E + "]11;?" + ST + "x"}}, "x"},
      {"an endless answer", {{0, E + "]11;rgb:" + std::string(5000, 'f') + "\x07x"}}, "x"},
      {"an answer cancelled by CAN", {{0, E + "]11;rgb:f/f/f\x18x"}}, "x"},
      {"DCS is no colour", {{0, E + "P11;rgb:f/f/f" + ST + "x"}}, "x"},
      {"device attributes without ?", {{0, E + "[1;2cx"}}, "x"},
      {"? answer with another final", {{0, E + "[?1;2Rx"}}, "x"},
      {"UTF-8 controls: colour with ST, then DA1",
       {{0,
         "\xc2\x9d"
         "11;rgb:ffff/ffff/ffff\xc2\x9c\xc2\x9b?62;c"}},
       "",
       White,
       1},
      {"8-bit controls: colour with ST, then DA1",
       {{0,
         "\x9d"
         "11;rgb:ffff/ffff/ffff\x9c\x9b?62;c"}},
       "",
       White,
       1,
       false},
      {"split by 300 ms, keys around it",
       {{0, "x" + E + "]11;rgb:ff"}, {300'000, "ff/ffff/ffff" + ST + "y"}},
       "xy",
       White},
      {"the whole answer at start: colour, cursor style, DA1, keys around",
       {{0, "a" + white + E + "P1$r2 q" + ST + "b" + xterm_da1 + "c"}},
       "abc",
       White,
       1,
       true,
       2},
      {"cursor style split across reads",
       {{0, E + "P1$"}, {10, "r6 "}, {20, "q" + E}, {30, "\\x"}},
       "x",
       std::nullopt,
       0,
       true,
       6},
      {"cursor style with Ps left out is 0",
       {{0, E + "P1$r q" + ST}},
       "",
       std::nullopt,
       0,
       true,
       0},
      {"cursor style in UTF-8 controls",
       {{0,
         "\xc2\x90"
         "1$r3 q\xc2\x9c"}},
       "",
       std::nullopt,
       0,
       true,
       3},
      {"a request the terminal does not know", {{0, E + "P0$r" + ST + "x"}}, "x"},
      {"a style DECSCUSR has not", {{0, E + "P1$r7 q" + ST + "x"}}, "x"},
      {"another setting's answer", {{0, E + "P1$r0m" + ST + "x"}}, "x"},
      {"DA1 with endless parameters",
       {{0, E + "[?" + std::string(3000, '1') + "c" + "x"}},
       "x",
       std::nullopt,
       1},
  };
}

class TerminalReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(TerminalReplyTest, FoundAndNeverKeys) {
  const ReplyCase& c = GetParam();
  // Whole reads, then a byte at a time: the same answers and keys.
  for (const bool bytewise : {false, true}) {
    // A new decoder for each pass, since the reply counts checked below would otherwise add up
    // over both.
    KeyDecoder decoder(c.utf8);
    std::vector<Key> keys;
    for (const Chunk& chunk : c.input) {
      if (!bytewise) {
        decoder.Feed(AsBytes(chunk.bytes), chunk.at, keys);
        continue;
      }
      // Each byte keeps the time of its chunk, so splitting adds no delay that could run into a
      // timeout and change the result.
      for (const char b : chunk.bytes) decoder.Feed(AsBytes(std::string(1, b)), chunk.at, keys);
    }
    // Counted from the last chunk, not from zero: the late case ends at 11 timeouts. It also means
    // that a row needs at least one chunk, as back() on an empty vector is undefined.
    decoder.Expire(c.input.back().at + KeyDecoder::AnswerTimeout, keys);
    std::string typed;
    for (const Key& key : keys) {
      // A code of 0 marks a key without a character, such as an arrow; an answer misread as one
      // would show here.
      EXPECT_NE(key.code, 0) << "a key without a character, scan " << int{key.scan};
      typed += static_cast<char>(key.code);
    }
    EXPECT_EQ(typed, c.keys) << (bytewise ? "byte by byte" : "as read");
    const TerminalReplies& replies = decoder.Replies();
    EXPECT_EQ(replies.device_attributes, c.device_attributes);
    // The count is compared, not only the colour, so an answer taken twice fails, and so does a
    // rejected one that was still recorded.
    EXPECT_EQ(replies.backgrounds, c.background ? 1u : 0u);
    EXPECT_EQ(replies.cursor_styles, c.cursor_style ? 1u : 0u);
    if (c.cursor_style) {
      EXPECT_EQ(replies.cursor_style, *c.cursor_style);
    }
    if (c.background) {
      // The tolerance allows for rounding only. Dividing by 256 instead of 255 would give 0.5 for
      // "80" where 0.50196 is expected.
      EXPECT_NEAR(replies.background.red, c.background->red, 1e-9);
      EXPECT_NEAR(replies.background.green, c.background->green, 1e-9);
      EXPECT_NEAR(replies.background.blue, c.background->blue, 1e-9);
    }
  }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique.
// The first row becomes "xterm__colour_with_ST__then_DA1_0"; the index keeps two rows apart whose
// names differ only in punctuation.
std::string CaseName(const testing::TestParamInfo<ReplyCase>& param) {
  std::string name;
  for (const char ch : std::string(param.param.name)) {
    const bool alnum =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    name += alnum ? ch : '_';
  }
  return name + "_" + std::to_string(param.index);
}

INSTANTIATE_TEST_SUITE_P(Replies, TerminalReplyTest, testing::ValuesIn(Cases()), CaseName);

TEST(ContrastTest, WcagFigures) {
  // The ratio is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05 = 21, and swapping the
  // arguments must not change it.
  EXPECT_NEAR(ContrastRatio(White, Black), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(Black, White), 21.0, 1e-9);
  // The PC's blue on its black, as the title's last line has it.
  EXPECT_NEAR(ContrastRatio(Rgb{0, 0, 170 / 255.0}, Black), 1.58, 0.01);
  // Channels are made linear before they are weighted: ((0.5 + 0.055) / 1.055) to the power 2.4 is
  // about 0.214, where a plain average would give 0.5.
  EXPECT_NEAR(RelativeLuminance(Rgb{0.5, 0.5, 0.5}), 0.214, 0.001);
}

}  // namespace
}  // namespace quorrin
