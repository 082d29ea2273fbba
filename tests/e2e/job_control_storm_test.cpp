// Stops and continues sent faster than the game can hand the terminal back
// and take it again, new sizes among them: however they fall, the game ends
// up as the last of them left it, running after a continue, in the title, a
// digit and the recall.
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

// SIGTSTP and SIGCONT pairs in each storm; QUORRIN_STORM_PAIRS sets more for
// a measurement (scripts/measure-job-control-storm).
int PairsPerStorm() {
  const char* pairs = std::getenv("QUORRIN_STORM_PAIRS");
  return pairs != nullptr && std::atoi(pairs) > 0 ? std::atoi(pairs) : 100;
}

class JobControlStormTest : public PlayerTest {
 protected:
  // Stops (SIGTSTP, and SIGTTIN and SIGTTOU as from the background) each
  // followed by a continue, sent to the game's group back to back, with a
  // new size now and then; the last is a continue.
  static void Storm(Session& game, int pairs) {
    game.Note(std::to_string(pairs) + " pairs of a stop and SIGCONT, and SIGWINCH");
    constexpr int Stops[] = {SIGTSTP, SIGTSTP, SIGTTIN, SIGTSTP, SIGTTOU};
    for (int i = 0; i < pairs; ++i) {
      game.SignalGroup(Stops[static_cast<std::size_t>(i) % std::size(Stops)]);
      if (i % 7 == 3) game.SignalGroup(SIGWINCH);
      game.SignalGroup(SIGCONT);
    }
  }

  // A key typed while the game is still stopped for a moment is echoed by
  // the terminal itself (its modes are handed back then), so the game's
  // echo is waited for, not the first one.
  static testing::AssertionResult SeeAnswer(Session& game, char answer) {
    return game.WaitFor("the answer alone in yellow at the top-left", [&] {
      const Cell cell = game.Screen().At(1, 1);
      return cell.glyph == static_cast<char32_t>(answer) && cell.fg == kYellow &&
             ShowsExactly(game.Screen(), {{1, std::string(1, answer)}});
    });
  }
};

// The game is running after each storm: the keys typed after it are read
// (a stopped game would read none, and every wait below would time out).
TEST_F(JobControlStormTest, TheGameRunsAfterStormsInTheTitleADigitAndTheRecall) {
  const int pairs = PairsPerStorm();
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  Storm(game, pairs);
  game.Type(" ");
  ASSERT_TRUE(player.SeePrompt()) << "after the storm in the title";
  ASSERT_TRUE(player.ChooseLevel("0"));  // each digit for a second

  std::optional<int> first;
  ASSERT_TRUE(game.WaitFor("the first digit",
                           [&] { return (first = LoneDigit(game.Screen(), kWhite)).has_value(); }));
  const auto digit_seen = Clock::now();
  Storm(game, pairs);
  // Each continue redraws the digit; once its second is over, only a game
  // that runs clears it for the recall.
  ASSERT_TRUE(game.WaitFor("the recall's empty screen, after the storm on the digit", [&] {
    return Clock::now() >= digit_seen + seconds(1) && ClearWithCursorHome(game.Screen());
  }));
  const char answer = static_cast<char>('0' + *first);
  game.Type(std::string_view(&answer, 1));
  ASSERT_TRUE(SeeAnswer(game, answer));
  ASSERT_TRUE(player.SeeClear());

  ASSERT_TRUE(player.WatchRound(2));
  Storm(game, pairs);
  const char miss = WrongKeyFor(player.Sequence()[0]);
  game.Type(std::string_view(&miss, 1));
  ASSERT_TRUE(player.SeeScore(1)) << "after the storm in the recall";
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// A stop with its continue right behind it, the continue arriving while the
// stop is being handed back: the game goes on.
TEST_F(JobControlStormTest, AContinueRightBehindAStopLeavesTheGameRunning) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  Storm(game, 1);
  game.Type(" ");
  ASSERT_TRUE(player.SeePrompt());
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

}  // namespace
}  // namespace quorrin::e2e
