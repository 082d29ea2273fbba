/*
 * Tests reading a 16-bit number from a line edited key by key. Type and Press queue keys; Read
 * gives ReadNumber one callback that takes them from the front and another that gathers the echo.
 * The line and the queue last through a test, so a later Read can use text or keys left by an
 * earlier one, and the order of calls matters.
 */
#include "console/line_input.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>

namespace quorrin {
namespace {

// Feeds scripted keys to LineInput and collects what it echoes.
class LineInputTest : public testing::Test {
 protected:
  void Type(const std::string& text) {
    // The cast keeps bytes above 0x7f, such as 0xff, from turning negative where char is signed.
    for (char c : text) keys_.push_back(Key::Char(static_cast<std::uint8_t>(c)));
  }
  void Press(Key key) { keys_.push_back(key); }

  LineInput::NumberRead Read() {
    return line_.ReadNumber(
        [this] {
          // Calling front on an empty deque is undefined; throwing fails the test when ReadNumber
          // wants more keys than were scripted.
          if (keys_.empty()) throw std::runtime_error("ran out of keys");
          const Key k = keys_.front();
          keys_.pop_front();
          return k;
        },
        [this](std::string_view codes) { echo_ += codes; });
  }

  LineInput line_;
  std::deque<Key> keys_;
  std::string echo_;
};

TEST_F(LineInputTest, ReadsNumbersFromTypedLines) {
  struct Case {
    std::string typed;
    std::int16_t value;
    bool ok;
  };
  // 70000 keeps its low 16 bits: 70000 - 65536 = 4464. Some literals are split because a hex
  // escape takes in every hex digit after it, so "\x1b" followed by 3 would be read as one escape.
  const Case cases[] = {
      {"  12  \r", 12, true},
      {"12abc\r", 0, false},
      {"5 7\r", 5, true},
      {"\r\r42\r", 42, true},
      {"-3\r", -3, true},
      {"$ff\r", 255, true},
      {"70000\r", 4464, true},
      {"\t9\r", 9, true},
      {"+\r", 0, false},
      {"123\b\r", 12, true},
      {"12\x1b"
       "3\r",
       3, true},
      {"12\x01"
       "7\r",
       7, true},
      {"19\x13"
       "\r",
       1, true},
      {"8\x02\x03\r", 8, true},
  };
  for (const Case& c : cases) {
    LineInput fresh;
    // A failed read can leave text for the next one, so each case starts with a new LineInput and
    // an empty queue.
    line_ = fresh;
    keys_.clear();
    Type(c.typed);
    const LineInput::NumberRead read = Read();
    EXPECT_EQ(read.ok, c.ok) << c.typed;
    EXPECT_EQ(read.value, c.value) << c.typed;
  }
}

TEST_F(LineInputTest, EchoesStoredCharactersErasuresAndTheLineEnd) {
  Type(
      "12\b3\x1b"
      "45\r");
  EXPECT_EQ(Read().value, 45);
  // Each erased character echoes as back, blank, back. ESC erases the 3 and then the 1, hence two
  // such groups before 45.
  EXPECT_EQ(echo_, "12\b \b3\b \b\b \b45\r\n");
}

TEST_F(LineInputTest, EmptyLinesAreSkippedWithTheirEcho) {
  Type("\r  \r7\r");
  EXPECT_EQ(Read().value, 7);
  EXPECT_EQ(echo_, "\r\n  \r\n7\r\n");
}

TEST_F(LineInputTest, TheRestOfTheLineIsDroppedAfterANumber) {
  Type("5 7\r9\r");
  EXPECT_EQ(Read().value, 5);
  EXPECT_EQ(Read().value, 9);
}

// The queue is empty at the second Read, so the 6 must come from the kept line.
TEST_F(LineInputTest, AFailedReadLeavesTheRestOfTheLine) {
  Type("x 6\r");
  EXPECT_FALSE(Read().ok);
  EXPECT_EQ(Read().value, 6);
}

TEST_F(LineInputTest, KeysWithoutACharacterAndOtherControlsAreIgnored) {
  Press(Key::Special(72));
  Type(
      "\t\x10"
      "3");
  Press(Key::Special(59));
  Type("\r");
  EXPECT_EQ(Read().value, 3);
  EXPECT_EQ(echo_, "3\r\n");
}

// Three erasures leave 12, and Ctrl+D restores the 3. On the second line Ctrl+F restores 234 after
// the 1.
TEST_F(LineInputTest, CtrlDAndCtrlFBringBackErasedCharacters) {
  Type("12345\b\b\b\x04");  // erase three, bring back one
  Type("\r");
  EXPECT_EQ(Read().value, 123);
  Type("1234\b\b\b\x06\r");  // bring back all that was erased
  EXPECT_EQ(Read().value, 1234);
}

TEST_F(LineInputTest, CtrlFBringsBackTheRestOfThePreviousLine) {
  Type("12345\r");
  EXPECT_EQ(Read().value, 12345);
  Type("9\x06\r");
  // The 9 takes the place of the 1 and recall adds 2345; 92345 - 65536 = 26809.
  EXPECT_EQ(Read().value, quorrin::Low16(92345));
  EXPECT_EQ(line_.Line(), "92345");
  // Recall stops at the previous line's end, even when older text lies
  // beyond it.
  Type("12\r");
  EXPECT_EQ(Read().value, 12);
  Type("\x06\r");
  EXPECT_EQ(Read().value, 12);
  EXPECT_EQ(line_.Line(), "12");
}

TEST_F(LineInputTest, RecallNeverGoesPastWhatWasTyped) {
  Type(
      "\x06\x04"
      "1\x04\r");
  EXPECT_EQ(Read().value, 1);
  EXPECT_EQ(echo_, "1\r\n");
}

// The last four sevens are neither stored nor echoed, but Enter still ends the full line.
TEST_F(LineInputTest, ALineHoldsAtMost126Characters) {
  Type(std::string(130, '7'));
  Type("\r");
  const LineInput::NumberRead read = Read();
  EXPECT_EQ(line_.Line(), std::string(126, '7'));
  EXPECT_EQ(echo_, std::string(126, '7') + "\r\n");
  EXPECT_FALSE(read.ok);  // 32 sevens are out of range
}

TEST_F(LineInputTest, TheNumberTextIsAtMost32Characters) {
  // 32 zeros are taken and parse as 0; the 7 beyond them is dropped with
  // the rest of the line.
  Type(std::string(40, '0') + "7\r");
  const LineInput::NumberRead read = Read();
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.value, 0);
  // Here the 7 is the 32nd character, the last one that counts.
  Type(std::string(31, '0') + "7\r");
  EXPECT_EQ(Read().value, 7);
}

TEST_F(LineInputTest, HighCharactersAreStored) {
  Type("\xff\xe9\r");
  EXPECT_FALSE(Read().ok);
  EXPECT_EQ(line_.Line(), "\xff\xe9");
}

}  // namespace
}  // namespace quorrin
