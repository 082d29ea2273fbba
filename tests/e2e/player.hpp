// What the game shows, and a player that reads the screen and types back.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/e2e_test.hpp"

namespace quorrin::e2e {

inline const std::string kProgram = QUORRIN_PROGRAM;

inline constexpr std::string_view kTitleGreen = "                        Vorlentis PRESENTS...";
inline constexpr std::string_view kTitleRed = "                    Quorrin version 1.0";
inline constexpr std::string_view kTitleBlue = "                             By: Tuvrest";
inline constexpr std::string_view kPrompt = "What level of speed can you handle[10 MAX].";
inline constexpr auto kTitlePause = milliseconds(7000);

// The clock of a game whose digits need be nothing in particular.
inline constexpr TimeOfDay kStartTime{12, 34, 56, 78};
// The 26 digits a game draws when it finds the clock at `time`: the
// program's own generator, seeded from it.
std::vector<int> DigitsAt(const TimeOfDay& time);
// The first time of day, from midnight on a hundredth at a time, at which a
// game draws digits that `wanted` accepts.
std::optional<TimeOfDay> FirstTimeWith(const std::function<bool(const std::vector<int>&)>& wanted);
// hh:mm:ss.hh
std::string Describe(const TimeOfDay& time);

// The non-blank cells of `row` are drawn in `colour` on the default background.
testing::AssertionResult RowInColour(const EmulatedScreen& screen, int row, int colour);
// A digit in `colour` at row 1, column 1 with nothing else on the screen.
std::optional<int> LoneDigit(const EmulatedScreen& screen, int colour);
// What ClearScreen leaves: nothing on the screen, the cursor at the top-left.
bool ClearWithCursorHome(const EmulatedScreen& screen);
// A key that does not match `digit` (a non-digit would match a 0).
char WrongKeyFor(int digit);

class Player {
 public:
  // A game started with the clock at `time` shows that time's digits.
  explicit Player(Session& session, std::optional<TimeOfDay> time = std::nullopt);

  // The title, in full, with the cursor below its last line.
  testing::AssertionResult SeeTitle();
  // The speed prompt on an otherwise empty screen (it takes 7 s to come).
  testing::AssertionResult SeePrompt();
  // The title, a key to end its wait, and the prompt.
  testing::AssertionResult PassTitle();
  // PassTitle, then ChooseLevel: how most games start.
  testing::AssertionResult StartAtLevel(std::string_view level);
  // Types the level and sees it echoed in white on row 2.
  testing::AssertionResult TypeLevel(std::string_view level);
  // TypeLevel, then Enter.
  testing::AssertionResult ChooseLevel(std::string_view level);
  // Watches round `round`'s presentation: each digit alone at the top-left
  // in white, then cleared. The first round - 1 must be those seen before,
  // and all of them the digits of the game's time, where it is known.
  testing::AssertionResult WatchRound(int round, Clock::duration per_digit = seconds(10));
  // Waits for the next echo at the top-left of the empty recall screen; it
  // must be `echo` in yellow.
  testing::AssertionResult SeeEcho(char32_t echo);
  // Types a key and sees it echoed.
  testing::AssertionResult TypeAndSeeEcho(char key);
  // The clear after a matching key's echo.
  testing::AssertionResult SeeClear();
  // The score line in yellow, alone, with the cursor on the row below.
  testing::AssertionResult SeeScore(int score);
  // Types the sequence back, one key at a time (each after the last one's
  // echo was cleared) or all at once (type-ahead), and sees every echo.
  testing::AssertionResult AnswerRound(bool all_at_once);
  // Types a key that does not match, sees it echoed, then the score.
  testing::AssertionResult MissWith(char key, int score);

  const std::vector<int>& Sequence() const { return sequence_; }
  Session& Game() { return game_; }

 private:
  Session& game_;
  std::optional<TimeOfDay> time_;
  std::vector<int> expected_;  // the time's digits; empty when it is not known
  std::vector<int> sequence_;
};

// The fixture of the tests that play: each game it launches starts with the
// clock at a known time (kStartTime unless the options name one), and has a
// player.
class PlayerTest : public E2eTest {
 protected:
  Player& Play(StartOptions options = {});

 private:
  std::vector<std::unique_ptr<Player>> players_;
};

}  // namespace quorrin::e2e
