// What the game shows, and a player that reads the screen and types back.
#pragma once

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
  explicit Player(Session& session) : game_(session) {}

  // The title, in full, with the cursor below its last line.
  testing::AssertionResult SeeTitle();
  // The speed prompt on an otherwise empty screen (it takes 7 s to come).
  testing::AssertionResult SeePrompt();
  // The title, a key to end its wait, and the prompt.
  testing::AssertionResult PassTitle();
  // Types the level and sees it echoed in white on row 2.
  testing::AssertionResult TypeLevel(std::string_view level);
  // TypeLevel, then Enter.
  testing::AssertionResult ChooseLevel(std::string_view level);
  // Watches round `round`'s presentation: each digit alone at the top-left
  // in white, then cleared. The first round - 1 must be those seen before.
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
  std::vector<int> sequence_;
};

}  // namespace quorrin::e2e
