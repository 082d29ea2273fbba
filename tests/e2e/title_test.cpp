// The title screen and the speed prompt, as the player first sees them.
#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

class TitleTest : public E2eTest {};

TEST_F(TitleTest, TitleInColourThenAfterSevenSecondsThePromptInWhite) {
  Session& game = Launch(kProgram);
  Player player(game);
  ASSERT_TRUE(player.SeeTitle());
  EXPECT_TRUE(RowInColour(game.Screen(), 2, kGreen));
  EXPECT_TRUE(RowInColour(game.Screen(), 3, kRed));
  EXPECT_TRUE(RowInColour(game.Screen(), 7, kBlue));

  // A key at once: the title must stay for the whole pause all the same, and
  // the key ends the wait instead of reaching the prompt.
  game.Type("x");
  ASSERT_TRUE(player.SeePrompt());
  EXPECT_GE(game.MatchedAfter(), kTitlePause) << "the prompt came before the title pause was over";
  EXPECT_TRUE(RowInColour(game.Screen(), 1, kWhite));

  ASSERT_TRUE(player.ChooseLevel("9"));
  ASSERT_TRUE(player.WatchRound(1));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 0));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_TRUE(HandsTerminalBack(game));
}

}  // namespace
}  // namespace quorrin::e2e
