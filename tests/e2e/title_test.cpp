// The title screen and the speed prompt, as the player first sees them.
#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

class TitleTest : public PlayerTest {};

TEST_F(TitleTest, TitleInColourThenAfterSevenSecondsThePromptInWhite) {
  Player& player = Play();
  Session& game = player.Game();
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

// The colours as the terminal can show them: bright ones as bold on a
// terminal of 8 colours, none at all with NO_COLOR.
struct ColourCase {
  const char* name;
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  int green;
  int red;
  int blue;
  int white;
  bool white_bold;
};

void PrintTo(const ColourCase& colours, std::ostream* out) {
  *out << colours.name;
}

class ColourModeTest : public PlayerTest, public testing::WithParamInterface<ColourCase> {};

TEST_P(ColourModeTest, TitleAndPromptInTheColoursTheTerminalHas) {
  const ColourCase& colours = GetParam();
  StartOptions options;
  options.environment = colours.environment;
  Player& player = Play(options);
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  EXPECT_TRUE(RowInColour(game.Screen(), 2, colours.green));
  EXPECT_TRUE(RowInColour(game.Screen(), 3, colours.red));
  EXPECT_TRUE(RowInColour(game.Screen(), 7, colours.blue));
  for (int row : {2, 3, 7}) EXPECT_FALSE(game.Screen().At(row, 30).bold) << "row " << row;
  game.Type(" ");
  ASSERT_TRUE(player.SeePrompt());
  EXPECT_TRUE(RowInColour(game.Screen(), 1, colours.white));
  EXPECT_EQ(game.Screen().At(1, 1).bold, colours.white_bold);
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(
    , ColourModeTest,
    testing::Values(ColourCase{"EightColours", {{"TERM", "linux"}}, kGreen, kRed, kBlue, 7, true},
                    ColourCase{"NoColor",
                               {{"NO_COLOR", "1"}},
                               kDefaultColour,
                               kDefaultColour,
                               kDefaultColour,
                               kDefaultColour,
                               false}),
    [](const testing::TestParamInfo<ColourCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorrin::e2e
