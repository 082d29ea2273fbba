/*
 * Plays the game on a headless console and checks, by that console's own clock, when pictures
 * appear, how long digits stay and what the last screen holds. The title tests put keys on the
 * device themselves and let the game run until it asks for one more, which ends the run with
 * OutOfInput. The later tests use PlayedGame, whose player gives the speed line and then answers
 * each recall or misses where told. In both, a recorder keeps the timed pictures, and Flashes
 * picks digits out of them by colour: white for those shown, yellow for echoed keys.
 */
#include "game/game_flow.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/generator.hpp"
#include "game/game_state.hpp"
#include "game_test_support.hpp"
#include "testing/headless_console.hpp"

namespace quorrin {
namespace {

using game_test::Flash;
using game_test::Flashes;
using game_test::Picture;
using game_test::PlayedGame;
using game_test::ScreenRecorder;

const std::string Prompt = "What level of speed can you handle[10 MAX].";

// OutOfInput passes through here to the caller, which is how the tests that leave a prompt or a
// recall unanswered stop the game.
int RunToEnd(HeadlessConsole& console) {
  return console.Run([](Console& c) { RunGame(c); });
}

// Every cell of the row's text has this foreground.
void ExpectRow(const ScreenModel& screen, int row, const std::string& text, std::uint8_t fg) {
  EXPECT_EQ(screen.RowText(row), text) << "row " << row;
  // The leading spaces are checked too, so the game must write them in the row's colour and not
  // just move the cursor past them.
  for (int c = 0; c < static_cast<int>(text.size()); ++c) {
    EXPECT_EQ(screen.At(row, c).fg, fg) << "row " << row << " column " << c;
  }
}

// The last picture showing the speed prompt: the prompt with the typed line.
std::optional<Picture> LastPromptPicture(const std::vector<Picture>& pictures) {
  // Each match replaces the one before, so what remains is the prompt's final picture, with the
  // whole typed line in row 1. The result is empty if the prompt never appeared.
  std::optional<Picture> found;
  for (const Picture& p : pictures) {
    if (p.screen.RowText(0) == Prompt) found = p;
  }
  return found;
}

// An empty result is unequal to every time, so a prompt that never came fails the comparisons made
// with this.
std::optional<Micros> FirstPromptTime(const std::vector<Picture>& pictures) {
  for (const Picture& p : pictures) {
    if (p.screen.RowText(0) == Prompt) return p.at;
  }
  return std::nullopt;
}

struct PaceCase {
  std::int16_t speed;
  std::uint16_t pace;
};
// GoogleTest finds this by its name and signature and uses it to describe the parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const PaceCase& c, std::ostream* os) {
  *os << "speed " << c.speed;
}

class PaceForSpeedTest : public testing::TestWithParam<PaceCase> {};

TEST_P(PaceForSpeedTest, WrapsIn16Bits) {
  EXPECT_EQ(PaceForSpeed(GetParam().speed), GetParam().pace) << "speed " << GetParam().speed;
}

// The pace is 1000 - 100 * speed, kept to 16 bits without a sign. Speed 11 gives -100, which wraps
// to 65436; speed 700 gives -69000, and adding 2 * 65536 makes 62072. At -32768 the product is
// exactly 50 * 65536, so 1000 is left.
INSTANTIATE_TEST_SUITE_P(Levels, PaceForSpeedTest,
                         testing::Values(PaceCase{0, 1000}, PaceCase{1, 900}, PaceCase{9, 100},
                                         PaceCase{10, 0}, PaceCase{11, 65436}, PaceCase{-1, 1100},
                                         PaceCase{-2, 1200}, PaceCase{100, 56536},
                                         PaceCase{700, 62072}, PaceCase{-100, 11000},
                                         PaceCase{32767, 1100}, PaceCase{-32768, 1000}));

TEST(TitleScreen, ShowsThreeColouredLinesAndWaitsForAKeyOnlyAfterThePause) {
  HeadlessConsole console;
  ScreenRecorder recorder(console);
  std::optional<Micros> wait_began;
  std::optional<ScreenModel> title;
  std::size_t pictures_before_wait = 0;
  // The first call marks the start of the title's wait: it notes the time, copies the screen
  // before the prompt replaces it, and types one key so that the game can go on. The next call
  // comes from the prompt and types nothing.
  console.Device().on_idle = [&] {
    if (wait_began) return;  // no speed line: the prompt runs out of input
    wait_began = console.Now();
    title = console.Screen();
    pictures_before_wait = recorder.Pictures().size();
    console.Device().Type(console.Now(), "x");
  };
  EXPECT_THROW(RunToEnd(console), OutOfInput);

  ASSERT_TRUE(wait_began);
  // The wait must begin only when the pause is over. A game that read the keyboard during the
  // pause would go idle earlier and fail here.
  EXPECT_EQ(*wait_began, Ms(7000));
  // Everything was drawn at once; nothing changed during the pause.
  for (std::size_t i = 0; i < pictures_before_wait; ++i) {
    EXPECT_EQ(recorder.Pictures()[i].at, 0);
  }
  EXPECT_EQ(title->RowText(0), "");
  ExpectRow(*title, 1, std::string(24, ' ') + "Vorlentis PRESENTS...", Green);
  ExpectRow(*title, 2, std::string(20, ' ') + "Quorrin version 1.0", Red);
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(title->RowText(row), "") << row;
  ExpectRow(*title, 6, std::string(29, ' ') + "By: Tuvrest", Blue);
  for (int row = 7; row < title->Rows(); ++row) EXPECT_EQ(title->RowText(row), "") << row;
  EXPECT_EQ(title->CursorRow(), 7);
  EXPECT_EQ(title->CursorColumn(), 0);

  // The key ended the wait at once; the prompt follows, in white.
  EXPECT_EQ(FirstPromptTime(recorder.Pictures()), Ms(7000));
  ExpectRow(console.Screen(), 0, Prompt, White);
  EXPECT_EQ(console.Screen().RowText(1), "");
  EXPECT_EQ(console.Screen().CursorRow(), 1);
}

struct TitleKeyCase {
  Micros typed_at;
  Micros prompt_at;
};
void PrintTo(const TitleKeyCase& c, std::ostream* os) {
  *os << "typed at " << c.typed_at << " us";
}

class TitleKeyTest : public testing::TestWithParam<TitleKeyCase> {};

// The title key and the speed line are typed together: the first key ends
// the title's wait, no earlier than the pause's end, and the rest is the
// speed line.
TEST_P(TitleKeyTest, FirstKeyEndsTheWaitAndTheRestReachesThePrompt) {
  HeadlessConsole console;
  ScreenRecorder recorder(console);
  console.Device().Type(GetParam().typed_at, "x5\r");
  EXPECT_THROW(RunToEnd(console), OutOfInput);  // nobody answers the recall

  // The prompt comes at the later of the key and the pause's end: a key at 3000 ms still gives
  // 7000, while one at 12000 ms gives 12000.
  EXPECT_EQ(FirstPromptTime(recorder.Pictures()), GetParam().prompt_at);
  const auto prompt = LastPromptPicture(recorder.Pictures());
  ASSERT_TRUE(prompt);
  ExpectRow(prompt->screen, 1, "5", White);
  const auto flashes = Flashes(recorder.Pictures(), White);
  ASSERT_EQ(flashes.size(), 1u);
  ASSERT_TRUE(flashes[0].cleared);
  // Line "5" means 1000 - 500 = 500 ms, so the "x" took no part in the number.
  EXPECT_EQ(*flashes[0].cleared - flashes[0].shown, Ms(500));
}

INSTANTIATE_TEST_SUITE_P(Times, TitleKeyTest,
                         testing::Values(TitleKeyCase{0, Ms(7000)},
                                         TitleKeyCase{Ms(3000), Ms(7000)},
                                         TitleKeyCase{Ms(6999), Ms(7000)},
                                         TitleKeyCase{Ms(7000), Ms(7000)},
                                         TitleKeyCase{Ms(12000), Ms(12000)}));

class TitleSpecialKeyTest : public testing::TestWithParam<const char*> {};

// Such a key gives 0 to the title and leaves its scan code pending; the
// speed prompt must not see it. Alt-N's scan code is 49, the code of "1",
// so a leak would turn the line "3" into 13.
TEST_P(TitleSpecialKeyTest, LosesItsSecondCodeAtThePrompt) {
  HeadlessConsole console;
  ScreenRecorder recorder(console);
  console.Device().Type(Ms(1000), std::string(GetParam()) + "3\r");
  EXPECT_THROW(RunToEnd(console), OutOfInput);

  const auto prompt = LastPromptPicture(recorder.Pictures());
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->screen.RowText(1), "3");
  const auto flashes = Flashes(recorder.Pictures(), White);
  ASSERT_EQ(flashes.size(), 1u);
  ASSERT_TRUE(flashes[0].cleared);
  // Line "3" gives 1000 - 300 = 700 ms. Had the 1 leaked in, 13 would give -300, which wraps to
  // 65236 ms.
  EXPECT_EQ(*flashes[0].cleared - flashes[0].shown, Ms(700));
}

INSTANTIATE_TEST_SUITE_P(Keys, TitleSpecialKeyTest,
                         testing::Values("\x1b[A" /* Up */, "\x1bOP" /* F1 */,
                                         "\x1bn" /* Alt-N */));

struct SpeedLineCase {
  std::string line;
  std::uint16_t pace;
};
void PrintTo(const SpeedLineCase& c, std::ostream* os) {
  *os << '"' << c.line << '"';
}

class SpeedLineTest : public testing::TestWithParam<SpeedLineCase> {};

TEST_P(SpeedLineTest, SetsHowLongEachDigitIsShown) {
  PlayedGame game(GetParam().line);
  // A miss on the first key of round 1 ends the game after a single digit, so exactly one white
  // flash is left to measure.
  game.player.MissAt(1, 1);
  EXPECT_EQ(game.Run(), 0);

  const auto prompt = LastPromptPicture(game.recorder.Pictures());
  ASSERT_TRUE(prompt);
  ExpectRow(prompt->screen, 1, GetParam().line, White);
  const auto flashes = Flashes(game.recorder.Pictures(), White);
  ASSERT_EQ(flashes.size(), 1u);
  ASSERT_TRUE(flashes[0].cleared);
  // At level 10 the pace is 0: the digit is still drawn and cleared, but both happen at the same
  // time on the clock.
  EXPECT_EQ(*flashes[0].cleared - flashes[0].shown, Ms(GetParam().pace));
  // Output goes on after the line, a line that is not a number included.
  EXPECT_EQ(game.console.Screen().RowText(0), "Your score is 0");
}

// "abc" is read as 0 and so gets the 1000 ms of level 0.
INSTANTIATE_TEST_SUITE_P(Lines, SpeedLineTest,
                         testing::Values(SpeedLineCase{"0", 1000}, SpeedLineCase{"9", 100},
                                         SpeedLineCase{"10", 0}, SpeedLineCase{"11", 65436},
                                         SpeedLineCase{"-1", 1100}, SpeedLineCase{"-2", 1200},
                                         SpeedLineCase{"700", 62072}, SpeedLineCase{"abc", 1000}));

// The digits the game must draw: one RandomBelow(10) per round from the
// generator seeded with the time of day.
std::vector<std::int16_t> DrawnDigits(const TimeOfDay& time, std::size_t count) {
  Generator generator;
  // The seed and the calls must match the game's own. One extra or missing draw in the game would
  // shift the digits after it.
  generator.Seed(Generator::SeedFromTime(time));
  std::vector<std::int16_t> digits;
  for (std::size_t i = 0; i < count; ++i) {
    digits.push_back(static_cast<std::int16_t>(generator.Below(10)));
  }
  return digits;
}

void ExpectGrowingSequence(const std::vector<std::vector<std::int16_t>>& rounds,
                           const TimeOfDay& time) {
  const auto digits = DrawnDigits(time, rounds.size());
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    // Round r + 1 must repeat the earlier digits and add one: draws of 4, 7, 1 would have to show
    // 4, then 4 7, then 4 7 1.
    const std::vector<std::int16_t> shown_so_far(
        digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(r + 1));
    EXPECT_EQ(rounds[r], shown_so_far) << "round " << r + 1;
  }
}

TEST(WholeGame, APlayerWhoTypesEveryDigitBackPassesAllRounds) {
  const TimeOfDay time{13, 47, 21, 58};
  PlayedGame game("9");
  // The time must be set before Run, since the game takes its seed from it; a fixed time makes the
  // digits repeatable.
  game.console.Device().SetTimeOfDay(time);
  EXPECT_EQ(game.Run(), 0);

  const auto rounds = game.player.Rounds();
  ASSERT_EQ(rounds.size(), 26u);
  ExpectGrowingSequence(rounds, time);
  for (const Flash& flash : Flashes(game.recorder.Pictures(), White)) {
    ASSERT_TRUE(flash.cleared);
    EXPECT_EQ(*flash.cleared - flash.shown, Ms(100));
  }
  // Round n waits for n keys, one at a time, so the waits add up to 1 + 2 + ... + 26 = 351.
  EXPECT_EQ(game.player.RecallWaits(), 26 * 27 / 2);
  // A player who passes the last round gets no score line: the game ends on an empty screen.
  EXPECT_TRUE(game.console.Screen().IsBlank());
  EXPECT_EQ(game.console.Screen().CursorRow(), 0);
  EXPECT_EQ(game.console.Screen().CursorColumn(), 0);
}

TEST(WholeGame, KeysTypedWhileTheDigitsAreShownAreTakenInOrder) {
  const TimeOfDay time{8, 5, 59, 3};
  PlayedGame game("0");
  game.console.Device().SetTimeOfDay(time);
  game.player.TypeAhead();
  EXPECT_EQ(game.Run(), 0);

  const auto rounds = game.player.Rounds();
  ASSERT_EQ(rounds.size(), 26u);
  ExpectGrowingSequence(rounds, time);
  // The answers are already queued when each recall starts, so the game never has to wait for a
  // key.
  EXPECT_EQ(game.player.RecallWaits(), 0);
  EXPECT_TRUE(game.console.Screen().IsBlank());
}

// Both numbers count from 1, and position cannot exceed round, because round n asks for n keys.
struct MissCase {
  std::size_t round;
  std::size_t position;
};
void PrintTo(const MissCase& c, std::ostream* os) {
  *os << "round " << c.round << " position " << c.position;
}

class MissTest : public testing::TestWithParam<MissCase> {};

TEST_P(MissTest, EndsTheGameWithTheRoundsCompletedInYellow) {
  PlayedGame game("10");
  game.console.Device().SetTimeOfDay({21, 3, 7, 91});
  game.player.MissAt(GetParam().round, GetParam().position);
  EXPECT_EQ(game.Run(), 0);

  // The missed round was shown, so it counts here, but not in the score: a miss in round 7 leaves
  // 7 rounds seen and a score of 6.
  EXPECT_EQ(game.player.Rounds().size(), GetParam().round);
  const ScreenModel& screen = game.console.Screen();
  ExpectRow(screen, 0, "Your score is " + std::to_string(GetParam().round - 1), Yellow);
  for (int row = 1; row < screen.Rows(); ++row) EXPECT_EQ(screen.RowText(row), "") << row;
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 0);
  // The wrong key is cleared away at once, with no pause before the score.
  const auto echoes = Flashes(game.recorder.Pictures(), Yellow);
  // back() on an empty vector is undefined, so the test must stop here if no echo was recorded.
  ASSERT_FALSE(echoes.empty());
  ASSERT_TRUE(echoes.back().cleared);
  EXPECT_EQ(*echoes.back().cleared, echoes.back().shown);
  // The last picture of the run carries the same time as the wrong key's echo, so nothing after
  // the miss took time, the score included.
  EXPECT_EQ(game.recorder.Pictures().back().at, echoes.back().shown);
}

// The cases cover a miss on the first key of a round, in the middle, and on the very last key of
// the game, where 25 completed rounds still give a score of 25.
INSTANTIATE_TEST_SUITE_P(Rounds, MissTest,
                         testing::Values(MissCase{1, 1}, MissCase{2, 1}, MissCase{2, 2},
                                         MissCase{7, 4}, MissCase{26, 1}, MissCase{26, 26}));

}  // namespace
}  // namespace quorrin
