// Keys as a terminal sends them: type-ahead through the title pause, and the
// keys that are not digits in the recall phase.
#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

class KeysTest : public E2eTest {};

TEST_F(KeysTest, KeysTypedDuringTheTitlePauseReachThePrompt) {
  Session& game = Launch(kProgram);
  Player player(game);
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
  Session& game = Launch(kProgram);
  Player player(game);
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
  Session& game = Launch(kProgram);
  Player player(game);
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
// the sequence holds a 0: Esc (echoed as its CP437 glyph), Backspace (its
// echo at column 1 shows nothing), then a cursor key, which must count as
// two keys: 0, and its scan code 72 ('H'), which counts as a 0 too. The
// digits are random, so the bot waits for 0s to come up; a game in which
// none comes early enough is played out and another one started.
TEST_F(KeysTest, EscAndBackspaceAreOneKeyEachAndACursorKeyIsTwoZeros) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    Session& game = Launch(kProgram);
    Player player(game);
    ASSERT_TRUE(player.PassTitle());
    ASSERT_TRUE(player.ChooseLevel("10"));
    enum class Next { kEsc, kBackspace, kCursorKey, kNothing } next = Next::kEsc;
    int round = 1;
    for (; round <= 26 && next != Next::kNothing; ++round) {
      ASSERT_TRUE(player.WatchRound(round));
      const std::vector<int> digits = player.Sequence();
      for (int j = 0; j < round; ++j) {
        const bool zero = digits[static_cast<std::size_t>(j)] == 0;
        if (zero && next == Next::kEsc) {
          game.Note("Esc where the digit is 0");
          game.Press(VTERM_KEY_ESCAPE);
          ASSERT_TRUE(player.SeeEcho(U'\u2190'));
          ASSERT_TRUE(player.SeeClear());
          next = Next::kBackspace;
        } else if (zero && next == Next::kBackspace) {
          // Nothing to see: the next key's echo shows it was a single key.
          game.Note("Backspace where the digit is 0");
          game.Press(VTERM_KEY_BACKSPACE);
          next = Next::kCursorKey;
        } else if (zero && next == Next::kCursorKey && j + 1 < round) {
          game.Note("Up where the digit is 0, followed by digit " +
                    std::to_string(digits[static_cast<std::size_t>(j) + 1]));
          game.Press(VTERM_KEY_UP);
          ASSERT_TRUE(player.SeeEcho(U'H')) << "the cursor key's second code";
          if (digits[static_cast<std::size_t>(j) + 1] != 0) {
            ASSERT_TRUE(player.SeeScore(round - 1));
            EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
            EXPECT_TRUE(HandsTerminalBack(game));
            return;
          }
          ASSERT_TRUE(player.SeeClear());
          ++j;
          next = Next::kNothing;
        } else {
          ASSERT_TRUE(
              player.TypeAndSeeEcho(static_cast<char>('0' + digits[static_cast<std::size_t>(j)])));
          ASSERT_TRUE(player.SeeClear());
        }
      }
    }
    if (next == Next::kNothing) {
      // The cursor key took two positions and the round still passed.
      if (round <= 26) {
        ASSERT_TRUE(player.WatchRound(round));
        ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), round - 1));
      }
      EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
      EXPECT_TRUE(HandsTerminalBack(game));
      return;
    }
    game.Note("not enough 0s came up in this game");
    EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  }
  GTEST_SKIP() << "three games in a row had too few 0s early on to try the keys";
}

// Outside a UTF-8 locale typed bytes are Latin-1 and the screen shows ASCII
// stand-ins: a typed e-acute (Latin-1 E9, the PC's code 130) echoes as "e",
// never as a raw high byte.
TEST_F(KeysTest, WithoutUtf8TypedLatin1EchoesAsAnAsciiStandIn) {
  StartOptions options;
  options.environment = {{"LANG", "C"}, {"LC_ALL", "C"}};
  Session& game = Launch(kProgram, options);
  Player player(game);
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
