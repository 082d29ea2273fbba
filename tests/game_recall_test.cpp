/*
 * Checks the answer comparison by itself and the recall loop as a whole. The comparison tests are
 * a plain table over a fresh game state. The recall tests run inside a headless console: keys are
 * queued at chosen moments of its clock, the recall reads and echoes them, and a recorder turns
 * the screen changes into timed flashes. The fixture's state holds both the digits to match and
 * the missed flag, so a test can compare the returned result, the flag, the echoes and the elapsed
 * time.
 */
#include "game/recall.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/game_state.hpp"
#include "game_test_support.hpp"
#include "testing/headless_console.hpp"

namespace quorrin {
namespace {

using game_test::Flash;
using game_test::Flashes;
using game_test::ScreenRecorder;

// `missed_before` is the flag's value going in and `result` is what the call must return; the
// flag's value afterwards follows from these two.
struct CheckCase {
  std::string text;
  std::int16_t expected;
  bool missed_before;
  bool result;
};
// Prints the length and first code instead of the text, because some cases hold a NUL or a
// carriage return. An empty text prints -1, which no byte can equal.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << "text of " << c.text.size() << " starting with code "
      << (c.text.empty() ? -1 : static_cast<unsigned char>(c.text[0])) << ", expected "
      << c.expected;
}

class CheckAnswerTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckAnswerTest, ComparesTheTextsNumberAndOnlyEverSetsMissed) {
  const CheckCase& c = GetParam();
  GameState state{};
  state.missed = c.missed_before;
  EXPECT_EQ(CheckAnswer(state, c.text, c.expected), c.result);
  // The flag after the call is the old miss or a new one. With "4" against 4 and an earlier miss,
  // the call returns true and the flag still stays true.
  EXPECT_EQ(state.missed, c.missed_before || !c.result);
}

// In the last case 40000 does not fit a signed 16-bit number and wraps to 40000 - 65536 = -25536,
// which is the value expected there.
INSTANTIATE_TEST_SUITE_P(Cases, CheckAnswerTest,
                         testing::Values(
                             // Digits against their own and other values.
                             CheckCase{"7", 7, false, true}, CheckCase{"0", 0, false, true},
                             CheckCase{"9", 9, false, true}, CheckCase{"7", 3, false, false},
                             CheckCase{"0", 1, false, false},
                             // Anything but a digit counts as 0, code 0 included.
                             CheckCase{"a", 0, false, true}, CheckCase{"a", 1, false, false},
                             CheckCase{" ", 0, false, true}, CheckCase{"-", 0, false, true},
                             CheckCase{"$", 0, false, true}, CheckCase{"\r", 0, false, true},
                             CheckCase{std::string(1, '\0'), 0, false, true},
                             CheckCase{std::string(1, '\0'), 5, false, false},
                             // A match never clears an earlier miss.
                             CheckCase{"4", 4, true, true}, CheckCase{"4", 5, true, false},
                             // Longer texts compare as signed 16-bit numbers.
                             CheckCase{"-3", -3, false, true},
                             CheckCase{"40000", -25536, false, true}));

// The recorder is declared after the console because its initializer hooks into that console's
// device; keep this order.
class RecallTest : public testing::Test {
 protected:
  // Runs the recall of a round with these digits after `delay_ms`.
  RecallResult Recall(const std::vector<std::int16_t>& digits, std::uint16_t delay_ms = 0) {
    // The round number doubles as the sequence length, and positions count from 1, so `digits[0]`
    // is left unused.
    state_.round = static_cast<std::int16_t>(digits.size());
    for (std::size_t i = 0; i < digits.size(); ++i) state_.digits[i + 1] = digits[i];
    // Filled in from inside the program. If the program ends before the recall returns, it stays
    // empty and `value()` throws instead of handing back a made-up result.
    std::optional<RecallResult> result;
    const int status = console_.Run([&](Console& c) {
      c.PauseMs(delay_ms);
      result = RecallSequence(c, state_);
      c.EndProgram(0);
    });
    EXPECT_EQ(status, 0);
    return result.value();
  }

  // `at` is a moment on the console's clock, counted from the start of the run, not a delay from
  // now.
  void Type(Micros at, const std::string& bytes) { console_.Device().Type(at, bytes); }
  std::vector<Flash> Echoes() const { return Flashes(recorder_.Pictures(), Yellow); }

  HeadlessConsole console_;
  ScreenRecorder recorder_{console_};
  GameState state_{};
};

TEST_F(RecallTest, MatchingKeysAreEchoedInYellowAndClearedAfter200ms) {
  Type(0, "4");
  Type(Ms(50), "0");  // during the pause after the first key
  // Runs when the recall waits with no key queued, here after the second echo is cleared at 200
  // ms. The wait then lasts until the key at 1000 ms.
  console_.Device().on_idle = [&] { Type(Ms(1000), "7"); };

  EXPECT_EQ(Recall({4, 0, 7}), RecallResult::Passed);
  // The 0 typed at 50 ms is not shown until the first key's pause is over, so its flash starts at
  // 200 ms and not at its arrival.
  EXPECT_EQ(Echoes(), (std::vector<Flash>{{'4', Yellow, 0, Ms(200)},
                                          {'0', Yellow, Ms(200), Ms(400)},
                                          {'7', Yellow, Ms(1000), Ms(1200)}}));
  EXPECT_FALSE(state_.missed);
  EXPECT_TRUE(console_.Screen().IsBlank());
  EXPECT_EQ(console_.Screen().CursorColumn(), 0);
  EXPECT_EQ(console_.Now(), Ms(1200));
}

// The 5 is typed where 0 is due. It has no clear time, and the clock stops at 200 ms, the moment
// it appeared, because no pause follows a miss.
TEST_F(RecallTest, TheFirstWrongKeyEndsTheRoundAtOnceAndStaysShown) {
  Type(0, "457");
  EXPECT_EQ(Recall({4, 0, 7}), RecallResult::Missed);
  EXPECT_EQ(Echoes(),
            (std::vector<Flash>{{'4', Yellow, 0, Ms(200)}, {'5', Yellow, Ms(200), std::nullopt}}));
  EXPECT_TRUE(state_.missed);
  EXPECT_EQ(console_.Now(), Ms(200));
  EXPECT_EQ(console_.QueuedKeys(), 1u);  // the key after the miss is never read
}

TEST_F(RecallTest, KeysTypedBeforeTheRecallAreTakenInOrder) {
  Type(Ms(100), "3");
  Type(Ms(500), "1");
  Type(Ms(900), "3");
  // All three keys arrive within the 1000 ms before the recall starts. Their echoes run from 1000
  // ms at 200 ms intervals, whatever the gaps between the keystrokes were.
  EXPECT_EQ(Recall({3, 1, 3}, 1000), RecallResult::Passed);
  EXPECT_EQ(Echoes(), (std::vector<Flash>{{'3', Yellow, Ms(1000), Ms(1200)},
                                          {'1', Yellow, Ms(1200), Ms(1400)},
                                          {'3', Yellow, Ms(1400), Ms(1600)}}));
}

struct OtherKeyCase {
  // Becomes part of the gtest name, so it may hold only letters, digits and underscores.
  const char* name;
  std::string bytes;
  // The code drawn at the top left, or nullopt if the echo draws nothing.
  std::optional<std::uint8_t> drawn;
};
void PrintTo(const OtherKeyCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OtherKeyTest : public RecallTest, public testing::WithParamInterface<OtherKeyCase> {};

TEST_P(OtherKeyTest, MatchesAZero) {
  Type(0, GetParam().bytes);
  EXPECT_EQ(Recall({0}), RecallResult::Passed);
  EXPECT_FALSE(state_.missed);
}

// A miss leaves the echo on the screen, which is why what each key draws is examined here and not
// in the passing test.
TEST_P(OtherKeyTest, MissesAnyOtherDigitAndIsEchoed) {
  Type(0, GetParam().bytes);
  EXPECT_EQ(Recall({6}), RecallResult::Missed);
  EXPECT_TRUE(state_.missed);
  const ScreenModel& screen = console_.Screen();
  if (GetParam().drawn) {
    EXPECT_EQ(screen.At(0, 0).code, *GetParam().drawn);
    // Colour and cursor matter for the space key: its code alone would look the same as an empty
    // cell.
    EXPECT_EQ(screen.At(0, 0).fg, Yellow);
    EXPECT_EQ(screen.CursorColumn(), 1);
  } else {
    EXPECT_TRUE(screen.IsBlank());
    EXPECT_EQ(screen.CursorColumn(), 0);
  }
}

// Control codes such as 9 and 27 are drawn as characters of that code. Enter and Backspace draw
// nothing and leave the cursor in column 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, OtherKeyTest,
    testing::Values(OtherKeyCase{"Letter", "a", 'a'}, OtherKeyCase{"Minus", "-", '-'},
                    OtherKeyCase{"Dollar", "$", '$'}, OtherKeyCase{"Blank", " ", ' '},
                    OtherKeyCase{"Tab", "\t", 9}, OtherKeyCase{"CtrlA", "\x01", 1},
                    OtherKeyCase{"Escape", "\x1b", 27}, OtherKeyCase{"Enter", "\r", std::nullopt},
                    OtherKeyCase{"Backspace", "\x7f", std::nullopt}),
    [](const testing::TestParamInfo<OtherKeyCase>& key) { return key.param.name; });

struct SpecialKeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::int16_t> digits;
  RecallResult result;
};
void PrintTo(const SpecialKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class SpecialKeyTest : public RecallTest, public testing::WithParamInterface<SpecialKeyCase> {};

// A key without a character is two codes, 0 and its scan code, each taking a
// position; the scan code counts as the digit whose code it equals, else 0.
TEST_P(SpecialKeyTest, TakesTwoPositions) {
  Type(0, GetParam().bytes);
  EXPECT_EQ(Recall(GetParam().digits), GetParam().result);
  EXPECT_EQ(state_.missed, GetParam().result == RecallResult::Missed);
}

// Digits have the codes 48 to 57. Up gives 0 and then scan code 72, and F1 gives 0 and then 59;
// both lie outside that range, so each position counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, SpecialKeyTest,
    testing::Values(SpecialKeyCase{"UpIsTwoZeros", "\x1b[A", {0, 0}, RecallResult::Passed},
                    SpecialKeyCase{"UpMissesASecondSeven", "\x1b[A", {0, 7}, RecallResult::Missed},
                    SpecialKeyCase{"UpMissesAFirstSeven", "\x1b[A", {7, 0}, RecallResult::Missed},
                    SpecialKeyCase{"F1IsTwoZeros", "\x1bOP", {0, 0}, RecallResult::Passed},
                    // Alt-N's scan code 49 is the code of "1".
                    SpecialKeyCase{"AltNIsZeroThenOne", "\x1bn", {0, 1}, RecallResult::Passed},
                    SpecialKeyCase{"AltNMissesTwoZeros", "\x1bn", {0, 0}, RecallResult::Missed}),
    [](const testing::TestParamInfo<SpecialKeyCase>& key) { return key.param.name; });

}  // namespace
}  // namespace quorrin
