/*
 * The tests feed byte strings with arrival times into a KeyDecoder and compare the keys it appends
 * to an output vector with the expected ones. Most expectations sit in tables of rows, which the
 * functions ending in Cases build and AllCases joins for two parameterized tests: one checks the
 * keys themselves, the other that splitting the reads differently leaves them unchanged. Decode is
 * the common path: it feeds the chunks in order of time, then calls Expire late enough for pending
 * input to resolve. The tests after the tables drive the decoder directly, to check its deadline,
 * its timeouts at the exact microsecond and its handling of awaited terminal answers.
 */
#include "console/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace quorrin {

// gtest finds this printer by argument-dependent lookup, which would not see it inside the unnamed
// namespace below. The codes are widened to int so that a failure shows a number, as in Char(13),
// and not a raw control byte.
void PrintTo(const Key& key, std::ostream* os) {
  // A character code of 0 marks a key that is known by its scan code alone.
  if (key.code != 0) {
    *os << "Char(" << int{key.code} << ")";
  } else {
    *os << "Special(" << int{key.scan} << ")";
  }
}

namespace {

// The rows place bytes at this gap and one microsecond short of it, so they follow the decoder's
// own constant if that changes.
constexpr Micros Timeout = KeyDecoder::EscTimeout;
// This is the longer of the two bounds: the 300 ms splits in AnswerCases lie beyond Timeout and
// within this one.
constexpr Micros AnswerTimeout = KeyDecoder::AnswerTimeout;

// Bytes that arrive together at one time.
struct Chunk {
  // Times within one input must not decrease, as Decode passes them to the decoder in the order of
  // the list.
  Micros at;
  std::string bytes;
};

// A row of the tables. Rows that leave out the last member are decoded as UTF-8; the Latin-1 and
// 8-bit rows end with false.
struct Case {
  std::string name;
  // Must hold at least one chunk, because ChunkingNeverChangesTheKeys takes the time of the last
  // one with back().
  std::vector<Chunk> input;
  std::vector<Key> keys;
  bool utf8 = true;
};

// The cast through an unsigned byte keeps a char above 127 from turning negative where char is
// signed.
Key C(char c) {
  return Key::Char(static_cast<std::uint8_t>(c));
}
// Takes codes written as numbers: C('a') picks the char overload, C(130) this one.
Key C(int code) {
  return Key::Char(static_cast<std::uint8_t>(code));
}
Key S(int scan) {
  return Key::Special(static_cast<std::uint8_t>(scan));
}

// The span points into the string and owns nothing. A temporary passed to it lives until the end
// of the full expression, which covers the Feed call it is used in.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Feeds each chunk and then lets the terminal fall silent, so that whatever
// is pending resolves.
std::vector<Key> Decode(const std::vector<Chunk>& input, bool utf8 = true) {
  // Each call starts with a fresh decoder, so no pending sequence carries over from one row to the
  // next.
  KeyDecoder decoder(utf8);
  std::vector<Key> out;
  Micros last = 0;
  for (const Chunk& chunk : input) {
    decoder.Feed(AsBytes(chunk.bytes), chunk.at, out);
    last = chunk.at;
  }
  // Waiting for the longer bound also resolves an unfinished terminal answer, which a wait of
  // Timeout would leave pending.
  decoder.Expire(last + AnswerTimeout, out);
  // Once silence has lasted that long nothing may be pending, so this check runs for each input
  // that goes through Decode, besides the comparison of keys.
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  return out;
}

// All bytes at time 0.
std::vector<Chunk> Now(std::string bytes) {
  // A plain literal would stop at an embedded NUL, so the NUL row passes a std::string built with
  // an explicit length.
  return {{0, std::move(bytes)}};
}

// Being a std::string, it makes E + "[A" a concatenation. It also keeps ESC apart from the text
// after it: in one literal, "\x1ba" would be read as a single hex escape.
const std::string E = "\x1b";

// Expected codes are those of CP437: the bytes c3 a9 give 3 * 64 + 41 = 233, which is U+00E9, and
// that letter has code 130. Many rows end in x, whose arrival as a key shows that the dropped
// bytes took nothing after them along. Some literals are cut in two because a hex escape runs on
// over following hex digits, as in "\x85" before "Ax".
std::vector<Case> CharacterCases() {
  return {
      {"printable ASCII", Now("aZ0~ "), {C('a'), C('Z'), C('0'), C('~'), C(' ')}},
      {"Enter, Tab, line feed", Now("\r\t\n"), {C(13), C(9), C(10)}},
      {"Ctrl+letters", Now("\x01\x13\x11\x1a"), {C(1), C(19), C(17), C(26)}},
      {"Backspace as DEL and as BS", Now("\x7f\x08"), {C(8), C(8)}},
      {"NUL is Ctrl-2 without a character", Now(std::string("\0x", 2)), {S(3), C('x')}},
      {"two-byte UTF-8", Now("\xc3\xa9\xc3\xbc\xce\xb1"), {C(130), C(129), C(224)}},
      {"three-byte UTF-8", Now("\xe2\x96\x91\xe2\x94\x80"), {C(176), C(196)}},
      {"no-break space", Now("\xc2\xa0"), {C(255)}},
      {"house sign is the character 127", Now("\xe2\x8c\x82"), {C(127)}},
      {"characters CP437 lacks are dropped",
       Now("\xe2\x82\xac\xf0\x9d\x84\x9e"
           "x"),
       {C('x')}},
      // Typed pictures of codes below 32 would act as control keys.
      {"smiley, note and section sign are dropped",
       Now("\xe2\x98\xba\xe2\x99\xaa\xc2\xa7x"),
       {C('x')}},
      {"C1 control as UTF-8 is dropped",
       Now("\xc2\x85"
           "Ax"),
       {C('A'), C('x')}},
      {"truncated character, then ASCII", Now("\xc3x"), {C('x')}},
      {"truncated character, then a new one", Now("\xe2\x96\xc3\xa9"), {C(130)}},
      {"stray continuation bytes", Now("\xa9\xbfx"), {C('x')}},
      {"overlong two-byte", Now("\xc0\xaf\xc1\xbfx"), {C('x')}},
      {"overlong three-byte", Now("\xe0\x80\xafx"), {C('x')}},
      {"overlong four-byte", Now("\xf0\x8f\xbf\xbfx"), {C('x')}},
      {"surrogate", Now("\xed\xa0\x80x"), {C('x')}},
      {"beyond U+10FFFF", Now("\xf4\x90\x80\x80\xf5\x80x"), {C('x')}},
      {"bytes UTF-8 never uses", Now("\xf8\xfe\xffx"), {C('x')}},
      {"broken character before an escape sequence", Now("\xe2" + E + "[A"), {S(72)}},
      {"a character cut by a pause is dropped", {{0, "\xe2\x96"}, {Timeout, "\x91x"}}, {C('x')}},
      {"a character split just inside the pause",
       {{0, "\xe2\x96"}, {Timeout - 1, "\x91"}},
       {C(176)}},
      {"Latin-1 letters", Now("\xe9\xe4\xa0"), {C(130), C(132), C(255)}, false},
      {"Latin-1 without a CP437 code", Now("\x80\x9b\xa4\xa9\xa7x"), {C('x')}, false},
      {"Latin-1 does not decode UTF-8", Now("\xc3\xa9x"), {C('x')}, false},
  };
}

// The number given to S is the scan code. A modifier parameter is one more than its bits, so in
// ESC [0;5A the 5 means 4, Ctrl, and the key is Ctrl+Up, 141. In ESC [7$ the next byte decides: a
// carriage return cannot end a CSI sequence, so Home and Enter come out, while x can, so the whole
// is taken as one unknown sequence.
std::vector<Case> SpecialKeyCases() {
  return {
      {"cursor keys", Now(E + "[A" + E + "[B" + E + "[C" + E + "[D"), {S(72), S(80), S(77), S(75)}},
      {"Home and End", Now(E + "[H" + E + "[F"), {S(71), S(79)}},
      {"application cursor keys",
       Now(E + "OA" + E + "OB" + E + "OC" + E + "OD" + E + "OH" + E + "OF"),
       {S(72), S(80), S(77), S(75), S(71), S(79)}},
      {"numbered keys",
       Now(E + "[1~" + E + "[2~" + E + "[3~" + E + "[4~" + E + "[5~" + E + "[6~" + E + "[7~" + E +
           "[8~"),
       {S(71), S(82), S(83), S(79), S(73), S(81), S(71), S(79)}},
      {"F1..F4 as SS3",
       Now(E + "OP" + E + "OQ" + E + "OR" + E + "OS"),
       {S(59), S(60), S(61), S(62)}},
      {"F1..F12 numbered",
       Now(E + "[11~" + E + "[12~" + E + "[13~" + E + "[14~" + E + "[15~" + E + "[17~" + E +
           "[18~" + E + "[19~" + E + "[20~" + E + "[21~" + E + "[23~" + E + "[24~"),
       {S(59), S(60), S(61), S(62), S(63), S(64), S(65), S(66), S(67), S(68), S(133), S(134)}},
      {"Linux console F1..F5",
       Now(E + "[[A" + E + "[[B" + E + "[[C" + E + "[[D" + E + "[[E"),
       {S(59), S(60), S(61), S(62), S(63)}},
      {"Linux console unknown final", Now(E + "[[Zx"), {C('x')}},
      {"Shift+Tab", Now(E + "[Z" + E + "[1;2Z"), {S(15), S(15)}},
      {"Ctrl+Shift+Tab has no code", Now(E + "[1;6Zx"), {C('x')}},
      {"keypad Enter", Now(E + "OM"), {C(13)}},
      {"application keypad digits",
       Now(E + "Op" + E + "Oq" + E + "Or" + E + "Os" + E + "Ot" + E + "Ou" + E + "Ov" + E + "Ow" +
           E + "Ox" + E + "Oy"),
       {C('0'), C('1'), C('2'), C('3'), C('4'), C('5'), C('6'), C('7'), C('8'), C('9')}},
      {"application keypad operators",
       Now(E + "Ok" + E + "Om" + E + "Oj" + E + "Oo" + E + "On" + E + "OX" + E + "Ol"),
       {C('+'), C('-'), C('*'), C('/'), C('.'), C('='), C(',')}},
      {"SS3 with a modifier", Now(E + "O5P" + E + "O2A" + E + "O1;3B"), {S(94), S(72), S(160)}},
      {"a zero first parameter is the default", Now(E + "[0;5A"), {S(141)}},
      {"rxvt Shift and Ctrl arrows",
       Now(E + "[a" + E + "Ob" + E + "Oc" + E + "[d"),
       {S(72), S(145), S(116), S(75)}},
      {"rxvt Ctrl numbered keys", Now(E + "[5^" + E + "[11^" + E + "[2@"), {S(132), S(94), S(146)}},
      {"rxvt Shift numbered keys end at the $",
       Now(E + "[23$" + E + "[24$" + E + "[3$" + E + "[7$\r"),
       {S(135), S(136), S(83), S(71), C(13)}},
      // Nothing shows whether the sequence ends at the $ but what follows.
      {"a $ form followed at once by a final is no key", Now(E + "[7$x" + E + "[A"), {S(72)}},
      {"a $ form followed by a final later", {{0, E + "[7$"}, {Timeout, "x"}}, {S(71), C('x')}},
      // The VT220's F13..F20, which rxvt and the Linux console send for
      // Shift+F3..F10.
      {"Shift+F3..F10 as F13..F20",
       Now(E + "[25~" + E + "[26~" + E + "[28~" + E + "[29~" + E + "[31~" + E + "[32~" + E +
           "[33~" + E + "[34~"),
       {S(86), S(87), S(88), S(89), S(90), S(91), S(92), S(93)}},
      {"F13..F20 with Ctrl", Now(E + "[25^" + E + "[34@" + E + "[25;5~"), {S(96), S(103), S(96)}},
      {"numbers between them are no key", Now(E + "[27~" + E + "[30~" + E + "[35~x"), {C('x')}},
      {"st's editing functions outside keypad-transmit mode",
       Now(E + "[P" + E + "[4h" + E + "[J" + E + "[L"),
       {S(83), S(82), S(117), S(146)}},
      {"modified F1 ending in P is still F1", Now(E + "[1;2P" + E + "[1;5P"), {S(84), S(94)}},
      {"a $ after a report's parameters is no key",
       Now(E + "[?1036;1$yx" + E + "[1;2$x"),
       {C('x')}},
  };
}

// ESC O, ESC P and ESC [ are ambiguous, since they also open longer sequences. They resolve by a
// timeout or by a byte that cannot continue the sequence: ESC O followed by a carriage return
// gives Alt+O and then Enter, while ESC O A is the Up key.
std::vector<Case> AltCases() {
  return {
      {"Alt+letters either case",
       Now(E + "a" + E + "A" + E + "q" + E + "p" + E + "l" + E + "z" + E + "m" + E + "G"),
       {S(30), S(30), S(16), S(25), S(38), S(44), S(50), S(34)}},
      {"Alt+digits", Now(E + "1" + E + "5" + E + "9" + E + "0"), {S(120), S(124), S(128), S(129)}},
      {"Alt+minus and Alt+equals", Now(E + "-" + E + "="), {S(130), S(131)}},
      {"Alt+O and Alt+P alone", {{0, E + "O"}, {Timeout, E + "P"}}, {S(24), S(25)}},
      {"Alt+O before a key that ends no SS3", Now(E + "O\r"), {S(24), C(13)}},
      {"Alt+O then Esc", Now(E + "O" + E), {S(24), C(27)}},
      {"Alt+P then Esc", Now(E + "P" + E), {S(25), C(27)}},
      {"Alt+[ alone is dropped", {{0, E + "["}, {Timeout, "x"}}, {C('x')}},
      {"other Alt keys are dropped", Now(E + "!" + E + " " + E + "\\" + E + "~x"), {C('x')}},
      {"Alt+control keys are dropped", Now(E + "\r" + E + "\x7f" + E + "\x01x"), {C('x')}},
      {"Alt+UTF-8 character is dropped whole", Now(E + "\xc3\xa9x"), {C('x')}},
      {"Alt+broken UTF-8 keeps the next key", Now(E + "\xe2x"), {C('x')}},
      {"Alt+high byte in Latin-1", Now(E + "\xe9x"), {C('x')}, false},
      // rxvt sends Alt with a special key as ESC before the key's sequence.
      {"ESC before a key's sequence is Alt+that key",
       Now(E + E + "[A" + E + E + "[1;5A" + E + E + "[3~" + E + E + "OP" + E + E + "[[A"),
       {S(152), S(152), S(163), S(104), S(104)}},
      {"ESC before a keypad digit is Alt+digit", Now(E + E + "Oq"), {S(120)}},
      {"ESC before a character is Esc, then Alt+character", Now(E + E + "a"), {C(27), S(30)}},
      {"ESC before a sequence with no key is dropped with it", Now(E + E + "[99~x"), {C('x')}},
      {"ESC ESC alone is two Escs", {{0, E + E}, {Timeout, "x"}}, {C(27), C(27), C('x')}},
      {"three ESCs", Now(E + E + E), {C(27), C(27), C(27)}},
  };
}

// Sequences without a key must be consumed up to their true end; an x that arrives alone shows
// where the decoder found it. A control byte that breaks off a CSI still counts as a key itself,
// so ESC [1; followed by 0x01 gives C(1), whereas CAN inside an OSC ends it without giving a key.
// The huge parameter does not fit in 64 bits and must not pass for a valid modifier.
std::vector<Case> UnknownSequenceCases() {
  // Long enough to show that the length of a sequence changes nothing: it still ends at its final
  // byte, and a key that interrupts it still gets through. The parentheses select the constructor
  // that takes a count and a character.
  const std::string many_digits(10'000, '1');
  return {
      {"bracketed paste markers", Now(E + "[200~hi" + E + "[201~"), {C('h'), C('i')}},
      {"focus events", Now(E + "[I" + E + "[Ox"), {C('x')}},
      {"device attributes report", Now(E + "[?62;22cx"), {C('x')}},
      {"cursor position report", Now(E + "[12;40Rx"), {C('x')}},
      {"SGR mouse", Now(E + "[<0;10;20M" + E + "[<0;10;20mx"), {C('x')}},
      {"urxvt mouse", Now(E + "[32;10;20Mx"), {C('x')}},
      {"X10 mouse", Now(E + "[M !\"x"), {C('x')}},
      {"X10 mouse cut short by ESC", Now(E + "[M " + E + "[A"), {S(72)}},
      {"modifyOtherKeys", Now(E + "[27;5;9~x"), {C('x')}},
      {"CSI u", Now(E + "[97;5ux"), {C('x')}},
      {"kitty sub-parameters", Now(E + "[1;5:3Ax"), {C('x')}},
      {"unknown numbered key", Now(E + "[99~" + E + "[9~" + E + "[16~x"), {C('x')}},
      {"unknown CSI final", Now(E + "[1;5E" + E + "[Gx"), {C('x')}},
      {"CSI with an intermediate", Now(E + "[2 qx"), {C('x')}},
      {"parameter after an intermediate", Now(E + "[ 1Ax"), {C('x')}},
      {"extended cursor position report", Now(E + "[?1;2Rx"), {C('x')}},
      {"private marker later on", Now(E + "[1?Ax"), {C('x')}},
      {"too many parameters", Now(E + "[1;1;1;1;5Ax"), {C('x')}},
      {"three parameters on a key", Now(E + "[1;5;1A" + E + "[3;5;1~x"), {C('x')}},
      {"rxvt Ctrl key with a parameter", Now(E + "[5;5^x"), {C('x')}},
      {"[ after parameters is a plain final", Now(E + "[1[Ax"), {C('A'), C('x')}},
      {"first parameter of a cursor key", Now(E + "[2;5Ax"), {C('x')}},
      {"huge parameter", Now(E + "[1;99999999999999999995Ax"), {C('x')}},
      {"unknown SS3 final", Now(E + "Oz" + E + "OEx"), {C('x')}},
      {"SS3 with a first parameter above 1", Now(E + "O2;5Px"), {C('x')}},
      {"SS3 with three parameters", Now(E + "O1;2;3Px"), {C('x')}},
      {"OSC ended by BEL", Now(E + "]11;rgb:0000/0000/0000\x07x"), {C('x')}},
      {"OSC ended by ST", Now(E + "]0;title" + E + "\\x"), {C('x')}},
      {"OSC with control bytes inside", Now(E + "]0;a\rb\x7f" + E + "\\x"), {C('x')}},
      {"OSC cancelled by CAN", Now(E + "]0;a\x18x"), {C('x')}},
      {"DCS", Now(E + "P1$r0m" + E + "\\x"), {C('x')}},
      {"APC", Now(E + "_Gi=1;OK" + E + "\\x"), {C('x')}},
      {"OSC cut short by a new sequence", Now(E + "]0;a" + E + "[A"), {S(72)}},
      {"OSC cut by a pause", {{0, E + "]0;a"}, {AnswerTimeout, "x"}}, {C('x')}},
      {"control byte aborts a CSI", Now(E + "[1;\x01"), {C(1)}},
      {"ESC aborts a CSI", Now(E + "[1" + E + "[B"), {S(80)}},
      {"DEL aborts a CSI", Now(E + "[1\x7f"), {C(8)}},
      {"high byte aborts a CSI", Now(E + "[1\xc3\xa9"), {C(130)}},
      {"endless CSI, then its final", Now(E + "[" + many_digits + "Ax"), {C('x')}},
      {"endless CSI of separators", Now(E + "[" + std::string(10'000, ';') + "Ax"), {C('x')}},
      {"endless CSI, then Enter", Now(E + "[" + many_digits + "\r"), {C(13)}},
      {"endless CSI, then a cursor key", Now(E + "[" + many_digits + E + "[A"), {S(72)}},
      {"endless CSI, then a pause", {{0, E + "[" + many_digits}, {Timeout, "x"}}, {C('x')}},
  };
}

// A gap of Timeout already separates two bytes, and one microsecond less still joins them. ESC at
// 0 followed by a at Timeout - 1 is Alt+a, scan 30; at Timeout it is Esc and then a. When half a
// CSI times out, its start is dropped and the rest counts as typed, so "5A" gives two characters.
std::vector<Case> TimingCases() {
  return {
      {"lone Esc", Now(E), {C(27)}},
      {"Esc then a key just inside the timeout", {{0, E}, {Timeout - 1, "a"}}, {S(30)}},
      {"Esc then a key at the timeout", {{0, E}, {Timeout, "a"}}, {C(27), C('a')}},
      {"cursor key split just inside the timeout",
       {{0, E}, {Timeout - 1, "["}, {Timeout - 1, "A"}},
       {S(72)}},
      {"cursor key split at the timeout", {{0, E}, {Timeout, "[A"}}, {C(27), C('['), C('A')}},
      {"half a CSI times out", {{0, E + "[1;"}, {Timeout, "5A"}}, {C('5'), C('A')}},
      // Each byte is within the timeout of the one before it.
      {"timeout runs from the last byte",
       {{0, E}, {40'000, "["}, {80'000, "1"}, {120'000, ";5"}, {160'000, "A"}},
       {S(141)}},
      {"Alt+O times out, then a key", {{0, E + "O"}, {Timeout, "A"}}, {S(24), C('A')}},
      {"Esc typed after Esc", {{0, E}, {Timeout, E}}, {C(27), C(27)}},
      {"mouse report cut by a pause", {{0, E + "[M "}, {Timeout, "x"}}, {C('x')}},
  };
}

// Answers of the terminal: its 8-bit controls, which no keyboard sends, and
// answers that a slow connection splits by more than the Esc timeout.
std::vector<Case> AnswerCases() {
  // The body of a colour answer, shared by several rows. As a separate string it also keeps its
  // digits from being read as part of a hex escape such as "\x9d" in front of it.
  const std::string osc11 = "11;rgb:0000/0000/0000";
  // In UTF-8 an 8-bit control arrives as two bytes: c2 9b gives 2 * 64 + 27 = 155, the CSI control
  // 0x9b. Since no keyboard sends it, even a sequence that ends like the Up key yields nothing.
  // Once an unfinished OSC has waited for AnswerTimeout it is forgotten, and its tail "0/0", BEL
  // and x are five ordinary keys.
  return {
      {"UTF-8 CSI answer", Now("\xc2\x9b?62;cx"), {C('x')}},
      {"UTF-8 CSI that looks like a key",
       Now("\xc2\x9b"
           "Ax"),
       {C('x')}},
      {"UTF-8 OSC ended by UTF-8 ST", Now("\xc2\x9d" + osc11 + "\xc2\x9cx"), {C('x')}},
      {"UTF-8 OSC ended by BEL", Now("\xc2\x9d" + osc11 + "\x07x"), {C('x')}},
      {"UTF-8 DCS ended by ESC \\",
       Now("\xc2\x90"
           "1$r0m" +
           E + "\\x"),
       {C('x')}},
      {"UTF-8 text inside an OSC",
       Now("\xc2\x9d"
           "0;\xc2\xa9\xc2"
           "A\x07x"),
       {C('x')}},
      {"UTF-8 ST alone", Now("\xc2\x9cx"), {C('x')}},
      {"8-bit CSI answer", Now("\x9b?62;cx"), {C('x')}, false},
      {"8-bit CSI that looks like a key",
       Now("\x9b"
           "Ax"),
       {C('x')},
       false},
      {"8-bit OSC ended by 8-bit ST", Now("\x9d" + osc11 + "\x9cx"), {C('x')}, false},
      {"8-bit DCS ended by 8-bit ST",
       Now("\x90"
           "1$r0m\x9cx"),
       {C('x')},
       false},
      {"8-bit ST alone", Now("\x9cx"), {C('x')}, false},
      {"Latin-1 text inside an 8-bit OSC",
       Now("\x9d"
           "0;\xe9\xc2\x07x"),
       {C('x')},
       false},
      {"8-bit CSI is a stray byte in UTF-8",
       Now("\x9b"
           "A"),
       {C('A')}},
      {"OSC split by 300 ms",
       {{0, E + "]11;rgb:0000/"}, {300'000, "0000/0000" + E + "\\"}, {300'000, "x"}},
       {C('x')}},
      {"OSC split just inside the answer timeout",
       {{0, E + "]11;rgb:0"}, {AnswerTimeout - 1, "000/0000/0000\x07x"}},
       {C('x')}},
      {"OSC tail after the answer timeout is keys",
       {{0, E + "]11;rgb:0"}, {AnswerTimeout, "0/0\x07x"}},
       {C('0'), C('/'), C('0'), C(7), C('x')}},
      {"DA1 split after its marker", {{0, E + "[?"}, {300'000, "62;cx"}}, {C('x')}},
      {"SGR mouse report split", {{0, E + "[<0;1"}, {300'000, ";1Mx"}}, {C('x')}},
      {"UTF-8 CSI split", {{0, "\xc2\x9b?6"}, {300'000, "2;cx"}}, {C('x')}},
      {"UTF-8 OSC split inside its ST",
       {{0, "\xc2\x9d" + osc11 + "\xc2"}, {300'000, "\x9cx"}},
       {C('x')}},
      {"8-bit OSC split",
       {{0,
         "\x9d"
         "11;rgb:0"},
        {300'000, "/0/0\x9cx"}},
       {C('x')},
       false},
      // What a player types is not held that long.
      {"Alt+] alone times out as soon as Esc", {{0, E + "]"}, {Timeout, "x"}}, {C('x')}},
      {"ESC [ alone times out as soon as Esc", {{0, E + "["}, {Timeout, "x"}}, {C('x')}},
  };
}

// The order of the groups sets the index that CaseName appends, so a row added in the middle
// renames the tests after it.
std::vector<Case> AllCases() {
  std::vector<Case> all;
  for (auto group : {CharacterCases(), SpecialKeyCases(), AltCases(), UnknownSequenceCases(),
                     TimingCases(), AnswerCases()}) {
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

// An empty fixture is enough, as gtest needs it only to carry the row that GetParam returns.
class KeyDecoderTable : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, GivesTheKeys) {
  // Compares the whole vector, so an extra key, a missing one or a changed order fails as much as
  // a wrong code.
  EXPECT_EQ(Decode(GetParam().input, GetParam().utf8), GetParam().keys);
}

// The same bytes at the same times give the same keys however they are split
// into reads, and an Expire between reads (never later than the next byte's
// arrival) changes nothing either.
TEST_P(KeyDecoderTable, ChunkingNeverChangesTheKeys) {
  const Case& c = GetParam();
  // The reference is what Decode gives and not the row's own key list, so this test checks
  // independence from splitting alone and leaves wrong keys to GivesTheKeys.
  const auto expected = Decode(c.input, c.utf8);

  // Byte by byte, each with an Expire at its own arrival time.
  {
    KeyDecoder decoder(c.utf8);
    std::vector<Key> out;
    for (const Chunk& chunk : c.input) {
      // When the gap before this chunk reaches the deadline, this call resolves the pending bytes.
      // In the random splits below no such call comes between chunks, so there Feed has to reach
      // the same result from the arrival time alone.
      decoder.Expire(chunk.at, out);
      for (char ch : chunk.bytes) {
        decoder.Feed(AsBytes(std::string(1, ch)), chunk.at, out);
        // The byte has only just arrived, so its deadline lies in the future and this call must
        // leave a pending sequence alone.
        decoder.Expire(chunk.at, out);
      }
    }
    // Shorter than the wait in Decode, yet enough for a last lone Esc, the kind of pending input
    // that still becomes a key.
    decoder.Expire(c.input.back().at + Timeout, out);
    EXPECT_EQ(out, expected) << "byte by byte";
  }

  // Random splits.
  std::mt19937 rng(12345);
  // The rounds share one generator with a fixed seed, so they use different splits but repeat in
  // the next run of the same build.
  for (int round = 0; round < 20; ++round) {
    KeyDecoder decoder(c.utf8);
    std::vector<Key> out;
    for (const Chunk& chunk : c.input) {
      std::size_t pos = 0;
      while (pos < chunk.bytes.size()) {
        const std::size_t left = chunk.bytes.size() - pos;
        // The range includes 0, so empty reads occur as well. For ESC [A, the draws 1, 0 and 2
        // feed ESC, nothing, and then "[A".
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, left)(rng);
        decoder.Feed(AsBytes(chunk.bytes.substr(pos, n)), chunk.at, out);
        pos += n;
      }
    }
    decoder.Expire(c.input.back().at + Timeout, out);
    EXPECT_EQ(out, expected) << "random split, round " << round;
  }
}

// gtest names allow only letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  // For example, "F1..F4 as SS3" becomes F1__F4_as_SS3, followed by an underscore and the row's
  // index.
  std::string name;
  for (char ch : param.param.name) {
    // The ranges are spelled out because std::isalnum depends on the locale and is undefined for
    // negative char values.
    const bool alnum =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    name += alnum ? ch : '_';
  }
  // Names must be unique within a suite, and replacing characters can make two of them equal; the
  // index keeps them apart.
  return name + "_" + std::to_string(param.index);
}

// The prefix and the row name both appear in the full test name, as in
// Keys/KeyDecoderTable.GivesTheKeys/printable_ASCII_0, which is what a gtest filter matches.
INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, testing::ValuesIn(AllCases()), CaseName);

// Random byte soups made of sequence pieces, with gaps around the timeout:
// splitting the reads differently never changes the keys.
TEST(KeyDecoderTest, ChunkingNeverChangesTheKeysOfRandomInput) {
  // One byte is drawn at a time from these 20, so ESC comes up about twice in the 40 bytes of a
  // round. The NUL is appended separately because it would end the literal.
  const std::string alphabet = E + "[O;15~APM]\\\x07\xc3\xa9\xe2x\r\x7f" + std::string(1, '\0');
  // Three of the six gaps are 0, so about half of the bytes share the arrival time of the one
  // before. The last two values lie on either side of the point where a pending Esc resolves.
  const Micros gaps[] = {0, 0, 0, 1, Timeout - 1, Timeout};
  std::mt19937 rng(2024);
  for (int round = 0; round < 500; ++round) {
    std::vector<Chunk> input;
    Micros at = 0;
    for (int i = 0; i < 40; ++i) {
      at += gaps[std::uniform_int_distribution<std::size_t>(0, std::size(gaps) - 1)(rng)];
      const char b =
          alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
      // Bytes with the same arrival time are gathered into one chunk, so that Decode sees them in
      // a single read while the loop below feeds them singly. The test for an empty list must come
      // first, as back() needs an element.
      if (!input.empty() && input.back().at == at) {
        input.back().bytes += b;
      } else {
        input.push_back({at, std::string(1, b)});
      }
    }
    const auto expected = Decode(input);
    KeyDecoder decoder;
    std::vector<Key> out;
    for (const Chunk& chunk : input) {
      // No Expire is called between the bytes, so gaps that reach the timeout have to be noticed
      // by Feed itself.
      for (char ch : chunk.bytes) decoder.Feed(AsBytes(std::string(1, ch)), chunk.at, out);
    }
    // An unfinished OSC may still be pending at this time, while Decode waits for the longer
    // bound. The keys agree all the same, because dropping such a sequence adds none.
    decoder.Expire(input.back().at + Timeout, out);
    // Stops at the first round that differs; with the fixed seed, its number is enough to find the
    // input again.
    ASSERT_EQ(out, expected) << "round " << round;
  }
}

// Every key of the reference table, in each form terminals send it, with
// every xterm modifier combination.
TEST(KeyDecoderTest, ReferenceKeysWithModifiers) {
  // The forms are written without their leading ESC, which the loops below add.
  struct RefKey {
    const char* name;
    // How the key arrives unmodified, and with the modifier parameter as '%'.
    std::vector<std::string> plain;
    // Each form needs a '%': without one, find returns npos and replace throws.
    std::vector<std::string> modified;
    // Keys without a separate Shift code repeat the plain one, as Up does with 72, 72, 141, 152.
    int plain_scan, shift_scan, ctrl_scan, alt_scan;
  };
  const RefKey keys[] = {
      {"F1", {"OP", "[11~", "[[A"}, {"[1;%P", "O%P", "[11;%~"}, 59, 84, 94, 104},
      {"F2", {"OQ", "[12~", "[[B"}, {"[1;%Q", "O%Q", "[12;%~"}, 60, 85, 95, 105},
      {"F3", {"OR", "[13~", "[[C"}, {"[1;%R", "O%R", "[13;%~"}, 61, 86, 96, 106},
      {"F4", {"OS", "[14~", "[[D"}, {"[1;%S", "O%S", "[14;%~"}, 62, 87, 97, 107},
      {"F5", {"[15~", "[[E"}, {"[15;%~"}, 63, 88, 98, 108},
      {"F6", {"[17~"}, {"[17;%~"}, 64, 89, 99, 109},
      {"F7", {"[18~"}, {"[18;%~"}, 65, 90, 100, 110},
      {"F8", {"[19~"}, {"[19;%~"}, 66, 91, 101, 111},
      {"F9", {"[20~"}, {"[20;%~"}, 67, 92, 102, 112},
      {"F10", {"[21~"}, {"[21;%~"}, 68, 93, 103, 113},
      {"F11", {"[23~"}, {"[23;%~"}, 133, 135, 137, 139},
      {"F12", {"[24~"}, {"[24;%~"}, 134, 136, 138, 140},
      {"Home", {"[H", "OH", "[1~", "[7~"}, {"[1;%H", "[1;%~", "[7;%~"}, 71, 71, 119, 151},
      {"Up", {"[A", "OA"}, {"[1;%A", "O%A"}, 72, 72, 141, 152},
      {"PgUp", {"[5~"}, {"[5;%~"}, 73, 73, 132, 153},
      {"Left", {"[D", "OD"}, {"[1;%D"}, 75, 75, 115, 155},
      {"Right", {"[C", "OC"}, {"[1;%C"}, 77, 77, 116, 157},
      {"End", {"[F", "OF", "[4~", "[8~"}, {"[1;%F", "[4;%~", "[8;%~"}, 79, 79, 117, 159},
      {"Down", {"[B", "OB"}, {"[1;%B"}, 80, 80, 145, 160},
      {"PgDn", {"[6~"}, {"[6;%~"}, 81, 81, 118, 161},
      {"Ins", {"[2~"}, {"[2;%~"}, 82, 82, 146, 162},
      {"Del", {"[3~"}, {"[3;%~"}, 83, 83, 147, 163},
  };
  // The enumerators index the scans array in the loop below, so both must keep the same order.
  enum Column { Plain, Shift, Ctrl, Alt };
  // m = 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8; Alt (or Meta) beats Ctrl beats Shift.
  const struct {
    // The bits are m - 1: 6 gives 5, Shift and Ctrl, hence the Ctrl column. Bits above the lowest
    // four are ignored, so 17 gives 16 and counts as Plain, and 21 gives 20, of which Ctrl
    // remains.
    int m;
    Column column;
  } modifiers[] = {{1, Plain}, {2, Shift}, {3, Alt},  {4, Alt},  {5, Ctrl},   {6, Ctrl}, {7, Alt},
                   {8, Alt},   {9, Alt},   {13, Alt}, {16, Alt}, {17, Plain}, {21, Ctrl}};
  for (const RefKey& key : keys) {
    const int scans[] = {key.plain_scan, key.shift_scan, key.ctrl_scan, key.alt_scan};
    for (const std::string& form : key.plain) {
      // The added x must come out as a key of its own, which shows that the form ended where it
      // should. The extra parentheses keep the macro from splitting its arguments at the comma
      // inside the braces.
      EXPECT_EQ(Decode(Now(E + form + "x")), (std::vector{S(key.plain_scan), C('x')}))
          << key.name << " as ESC " << form;
    }
    for (const std::string& form : key.modified) {
      for (const auto& [m, column] : modifiers) {
        std::string bytes = form;
        // Works on a copy, since the form is used again for the next modifier. With m = 5, "[1;%P"
        // becomes "[1;5P", which is Ctrl+F1, 94. Two-digit values such as 13 lengthen the text.
        bytes.replace(bytes.find('%'), 1, std::to_string(m));
        EXPECT_EQ(Decode(Now(E + bytes + "x")), (std::vector{S(scans[column]), C('x')}))
            << key.name << " as ESC " << bytes;
      }
    }
  }
}

// Deadline is what a caller would wait for before calling Expire, so it must be empty when nothing
// is pending and exact otherwise.
TEST(KeyDecoderTest, DeadlineFollowsThePendingSequence) {
  KeyDecoder decoder;
  std::vector<Key> out;
  EXPECT_EQ(decoder.Deadline(), std::nullopt);

  decoder.Feed(AsBytes(E), 1'000, out);
  EXPECT_EQ(decoder.Deadline(), 1'000 + Timeout);
  // One microsecond early, Expire must neither give the Esc nor move the deadline.
  decoder.Expire(1'000 + Timeout - 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(decoder.Deadline(), 1'000 + Timeout);

  // Each further byte of an unfinished sequence moves the deadline.
  decoder.Feed(AsBytes("[1"), 30'000, out);
  EXPECT_EQ(decoder.Deadline(), 30'000 + Timeout);
  // Completes ESC [1~, which is Home, 71. The byte comes 30'000 after the one before it, within
  // the timeout, though 59'000 after the ESC.
  decoder.Feed(AsBytes("~"), 60'000, out);
  EXPECT_EQ(out, std::vector{S(71)});
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
}

TEST(KeyDecoderTest, ExpireResolvesALoneEscAtTheTimeout) {
  KeyDecoder decoder;
  std::vector<Key> out;
  // The a does not wait for the ESC behind it: a finished key is given at once, even when the same
  // read ends in the middle of a sequence.
  decoder.Feed(AsBytes("a" + E), 5'000, out);
  EXPECT_EQ(out, std::vector{C('a')});
  decoder.Expire(5'000 + Timeout - 1, out);
  EXPECT_EQ(out, std::vector{C('a')});
  decoder.Expire(5'000 + Timeout, out);
  EXPECT_EQ(out, (std::vector{C('a'), C(27)}));
  EXPECT_EQ(decoder.Deadline(), std::nullopt);

  // What follows starts afresh, however soon.
  decoder.Feed(AsBytes("[A"), 5'000 + Timeout + 1, out);
  // The ESC has already been given as a key, so these two bytes can no longer join it to form the
  // Up key, although they come one microsecond later.
  EXPECT_EQ(out, (std::vector{C('a'), C(27), C('['), C('A')}));
}

// Checks both the time at which unfinished input expires and that its expiry gives no key.
// Beginnings that a key could share are held for Timeout. Strings such as OSC and DCS, and a CSI
// with a private marker, are held for AnswerTimeout.
TEST(KeyDecoderTest, ExpireDropsWhatIsNoKey) {
  const struct {
    std::string bytes;
    Micros timeout;
  } pending[] = {
      {E + "[", Timeout},
      {E + "[1;5", Timeout},
      {E + "[[", Timeout},
      {E + "O5", Timeout},
      {"\xe2\x96", Timeout},
      {E + "]0;t", AnswerTimeout},
      {E + "[?6", AnswerTimeout},
      {"\xc2\x9d"
       "11",
       AnswerTimeout},
      {"\xc2\x90", AnswerTimeout},
  };
  // The messages leave out the first byte, which is ESC or a byte above 127 and would not print
  // well.
  for (const auto& [bytes, timeout] : pending) {
    KeyDecoder decoder;
    std::vector<Key> out;
    decoder.Feed(AsBytes(bytes), 0, out);
    EXPECT_EQ(decoder.Deadline(), timeout) << bytes.substr(1);
    decoder.Expire(timeout - 1, out);
    EXPECT_EQ(decoder.Deadline(), timeout) << bytes.substr(1);
    decoder.Expire(timeout, out);
    EXPECT_TRUE(out.empty()) << bytes.substr(1);
    EXPECT_EQ(decoder.Deadline(), std::nullopt) << bytes.substr(1);
  }
}

// While the start's answers are awaited, an answer split at every byte, with
// gaps just short of the answers' bound, is no key; and what of an answer
// stays unfinished past the bound is dropped, a lone ESC too. Typed
// characters are keys as always. After the wait, a lone ESC is the Esc key
// again after the usual time.
TEST(KeyDecoderTest, AwaitedAnswersSplitAtEveryByteAreNoKeys) {
  // Holds one answer of each kind that Replies counts here: an OSC 11 colour, a DCS report on the
  // cursor style and a device attributes report.
  const std::string answers =
      E + "]11;rgb:0000/0000/0000" + E + "\\" + E + "P1$r2 q" + E + "\\" + E + "[?64;1;2c";
  KeyDecoder decoder;
  decoder.AwaitAnswers(true);
  std::vector<Key> out;
  Micros at = 0;
  for (const char b : answers) {
    decoder.Feed(AsBytes(std::string(1, b)), at, out);
    // The next byte then arrives one microsecond before the pending sequence would expire, and the
    // Expire call at that same time must not end it.
    at += AnswerTimeout - 1;
    decoder.Expire(at, out);
  }
  EXPECT_TRUE(out.empty());
  // The counters show that the answers were recognized, which an empty key list alone would not
  // tell from their being dropped.
  EXPECT_EQ(decoder.Replies().backgrounds, 1u);
  EXPECT_EQ(decoder.Replies().cursor_styles, 1u);
  EXPECT_EQ(decoder.Replies().device_attributes, 1u);

  // Outside the wait, a lone ESC and ESC [ would expire after Timeout; here they get the longer
  // bound like the two answers. For the lone ESC, substr(1) is an empty string, which is allowed
  // because the position equals the length.
  for (const std::string& unfinished : {E, E + "]11;rgb:00", E + "P1$r", E + "["}) {
    KeyDecoder waiting;
    waiting.AwaitAnswers(true);
    std::vector<Key> dropped;
    waiting.Feed(AsBytes("a" + unfinished), 0, dropped);
    EXPECT_EQ(waiting.Deadline(), AnswerTimeout) << unfinished.substr(1);
    waiting.Expire(AnswerTimeout, dropped);
    // The a typed before it is kept, and the lone ESC expires without becoming key 27.
    EXPECT_EQ(dropped, std::vector{C('a')}) << unfinished.substr(1);
  }

  // Goes on with the first decoder, whose output is still empty, so the last comparison sees the
  // Esc alone.
  decoder.AwaitAnswers(false);
  decoder.Feed(AsBytes(E), at, out);
  decoder.Expire(at + Timeout, out);
  EXPECT_EQ(out, std::vector{C(27)});
}

// An empty read carries a time but no byte. Even ten timeouts later it must neither resolve the
// pending Esc nor restart its deadline, which stays at 0 + Timeout.
TEST(KeyDecoderTest, EmptyFeedChangesNothing) {
  KeyDecoder decoder;
  std::vector<Key> out;
  decoder.Feed(AsBytes(E), 0, out);
  decoder.Feed({}, Timeout * 10, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(decoder.Deadline(), Timeout);
}

}  // namespace
}  // namespace quorrin
