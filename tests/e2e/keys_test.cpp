// Keys as a terminal sends them: type-ahead through the title pause, and the
// keys that are not digits in the recall phase.
#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

class KeysTest : public PlayerTest {};

TEST_F(KeysTest, KeysTypedDuringTheTitlePauseReachThePrompt) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  // "x" ends the title's wait; the level and its Enter wait for the prompt.
  game.Type("x9\r");
  ASSERT_TRUE(game.WaitFor(
      "the prompt with the level typed ahead on row 2",
      [&] {
        return game.Screen().RowText(1) == kPrompt && game.Screen().RowText(2) == "9" &&
               game.Screen().At(1, 1).fg == kWhite;
      },
      kTitlePause + seconds(10)));
  EXPECT_GE(game.MatchedAfter(), kTitlePause);
  ASSERT_TRUE(player.WatchRound(1));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 0));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
}

// A paste far larger than any queue: the game takes the first key for the
// title, the prompt keeps 126 characters (a line's limit) and ignores the
// rest, and nothing blocks.
TEST_F(KeysTest, AHugePasteDuringTheTitleNeitherBlocksNorBreaksTheGame) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  game.Type(std::string(std::size_t{1} << 20, '7'));
  ASSERT_TRUE(game.WaitFor(
      "the prompt with 126 of the pasted 7s",
      [&] {
        return ShowsExactly(game.Screen(), {{1, std::string(kPrompt)},
                                            {2, std::string(80, '7')},
                                            {3, std::string(46, '7')}}) &&
               game.Screen().Cursor() == Position{3, 47};
      },
      kTitlePause + seconds(20)));
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// No flow control: Ctrl-S reaches the line input (it erases the last
// character) instead of stopping the output, and Ctrl-Q is ignored.
TEST_F(KeysTest, CtrlSAndCtrlQReachTheGame) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.PassTitle());
  game.Type("12");
  ASSERT_TRUE(game.WaitFor("\"12\" at the prompt", [&] {
    return game.Screen().RowText(2) == "12" && game.Screen().Cursor() == Position{2, 3};
  }));
  game.Type("\x13");
  ASSERT_TRUE(game.WaitFor("Ctrl-S erasing the 2", [&] {
    return game.Screen().RowText(2) == "1" && game.Screen().Cursor() == Position{2, 2};
  }));
  game.Type(
      "\x11"
      "0");
  ASSERT_TRUE(game.WaitFor("\"10\" at the prompt", [&] {
    return ShowsExactly(game.Screen(), {{1, std::string(kPrompt)}, {2, "10"}}) &&
           game.Screen().Cursor() == Position{2, 3};
  }));
  game.Type("\r");
  ASSERT_TRUE(player.WatchRound(1));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 0));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
}

// A key that is not a digit matches a 0, so each special key is tried where
// the sequence holds a 0, in a game whose digits begin 0, 0, 0 and then one
// that is not: Esc in round 1 (echoed as its CP437 glyph); Backspace in
// round 2 (its echo at column 1 shows nothing), which must be one key, as
// the 0 typed after it passes the round; and in round 3 a cursor key, which
// must count as two keys: 0, and its scan code 72 ('H'), which counts as a
// 0 too, so a 0 typed after it passes the round. In round 4 the cursor key
// falls on the third 0 and the fourth digit, which its 'H' does not match.
TEST_F(KeysTest, EscAndBackspaceAreOneKeyEachAndACursorKeyIsTwoZeros) {
  const std::optional<TimeOfDay> time = FirstTimeWith([](const std::vector<int>& digits) {
    return digits[0] == 0 && digits[1] == 0 && digits[2] == 0 && digits[3] != 0;
  });
  ASSERT_TRUE(time.has_value()) << "no time of day gives a game that begins with three 0s";
  StartOptions options;
  options.time_of_day = *time;
  Player& player = Play(options);
  Session& game = player.Game();
  ASSERT_TRUE(player.StartAtLevel("10"));

  ASSERT_TRUE(player.WatchRound(1));
  game.Note("Esc for the first 0");
  game.Press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(player.SeeEcho(U'\u2190'));
  ASSERT_TRUE(player.SeeClear());

  ASSERT_TRUE(player.WatchRound(2));
  game.Note("Backspace for the first 0, then 0 for the second");
  game.Press(VTERM_KEY_BACKSPACE);
  ASSERT_TRUE(player.TypeAndSeeEcho('0'));
  ASSERT_TRUE(player.SeeClear());

  ASSERT_TRUE(player.WatchRound(3));
  game.Note("Up for the first two 0s, then 0 for the third");
  game.Press(VTERM_KEY_UP);
  ASSERT_TRUE(player.SeeEcho(U'H')) << "the cursor key's second code";
  ASSERT_TRUE(player.SeeClear());
  ASSERT_TRUE(player.TypeAndSeeEcho('0'));
  ASSERT_TRUE(player.SeeClear());

  ASSERT_TRUE(player.WatchRound(4));
  game.Note("0, 0, then Up for the third 0 and the fourth digit");
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(player.TypeAndSeeEcho('0'));
    ASSERT_TRUE(player.SeeClear());
  }
  game.Press(VTERM_KEY_UP);
  ASSERT_TRUE(player.SeeEcho(U'H')) << "the cursor key's second code";
  ASSERT_TRUE(player.SeeScore(3));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// Outside a UTF-8 locale typed bytes are Latin-1 and the screen shows ASCII
// stand-ins: a typed e-acute (Latin-1 E9, the PC's code 130) echoes as "e",
// never as a raw high byte.
TEST_F(KeysTest, WithoutUtf8TypedLatin1EchoesAsAnAsciiStandIn) {
  StartOptions options;
  options.environment = {{"LANG", "C"}, {"LC_ALL", "C"}};
  Player& player = Play(options);
  Session& game = player.Game();
  ASSERT_TRUE(player.PassTitle());
  game.Type("\xe9");
  ASSERT_TRUE(game.WaitFor("the stand-in echoed on row 2", [&] {
    return game.Screen().RowText(2) == "e" && game.Screen().Cursor() == Position{2, 2};
  }));
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

}  // namespace
}  // namespace quorrin::e2e
