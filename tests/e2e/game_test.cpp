// Whole games played by a bot that reads the digits off the emulated screen.
#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

class GameTest : public PlayerTest {};

TEST_F(GameTest, BotPassesRoundsAtLevelNineThenAWrongKeyEndsWithTheScore) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.StartAtLevel("9"));
  constexpr int kPassed = 4;
  for (int round = 1; round <= kPassed; ++round) {
    ASSERT_TRUE(player.WatchRound(round));
    ASSERT_TRUE(player.AnswerRound(false));
  }
  ASSERT_TRUE(player.WatchRound(kPassed + 1));
  // Two right keys, then a wrong one in the middle of the sequence.
  const std::vector<int> digits = player.Sequence();
  for (int i = 0; i < 2; ++i) {
    const char key = static_cast<char>('0' + digits[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(player.TypeAndSeeEcho(key));
    ASSERT_TRUE(player.SeeClear());
  }
  ASSERT_TRUE(player.MissWith(WrongKeyFor(digits[2]), kPassed));

  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  // The score stays, and the shell's next line starts below it.
  EXPECT_EQ(game.Screen().RowText(1), "Your score is " + std::to_string(kPassed));
  EXPECT_EQ(game.Screen().Cursor(), (Position{2, 1}));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// Pace 0: each digit exists only between the bytes that draw it and those
// that clear it, so the bot catches it from the output as it is drawn.
TEST_F(GameTest, BotWinsAllTwentySixRoundsAtLevelTen) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.StartAtLevel("10"));
  for (int round = 1; round <= 26; ++round) {
    ASSERT_TRUE(player.WatchRound(round)) << "in round " << round;
    ASSERT_TRUE(player.AnswerRound(true)) << "in round " << round;
  }
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_TRUE(game.Screen().Empty()) << "a won game ends on an empty screen";
  EXPECT_EQ(game.Screen().Cursor(), (Position{1, 1}));
  EXPECT_TRUE(HandsTerminalBack(game));
}

}  // namespace
}  // namespace quorrin::e2e
