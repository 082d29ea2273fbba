// quorrin.exe on the Windows console: the title, the prompt and a whole
// game played by a bot that reads the digits off the console.
#include <optional>
#include <vector>

#include "tests/windows/e2e_test.hpp"

namespace quorrin::windows_e2e {
namespace {

using std::chrono::milliseconds;

// The digit alone at the top-left in `attribute`, the rest blank.
std::optional<int> LoneDigit(const ConsoleSnapshot& s, std::uint16_t attribute) {
  const ConsoleCell& first = s.At(0, 0);
  if (first.glyph < u'0' || first.glyph > u'9' || (first.attribute & 0xFF) != attribute) {
    return std::nullopt;
  }
  for (int r = 0; r < s.rows; ++r) {
    for (int c = r == 0 ? 1 : 0; c < s.columns; ++c) {
      if (!s.At(r, c).Blank()) return std::nullopt;
    }
  }
  return first.glyph - u'0';
}

bool ClearWithCursorHome(const ConsoleSnapshot& s) {
  return s.Empty() && s.cursor_row == 0 && s.cursor_column == 0;
}

class Bot {
 public:
  explicit Bot(ConsoleChild& game) : game_(game) {}

  // Watches the round's digits until the screen stays clear. The earlier
  // digits are known; the last one seen is the new one. (Two equal digits
  // in a row look like one to a reader of the console, so only the last
  // is taken from the screen.)
  testing::AssertionResult WatchRound(int round) {
    std::optional<int> last;
    int reads = 0;
    Clock::time_point clear_since{};
    bool clear = false;
    // A digit stays 100 ms at level 9; a clear that lasts well beyond that
    // is the wait for the answer.
    constexpr auto AnswerWait = milliseconds(400);
    const bool done = game_.WaitFor(
        [&](const ConsoleSnapshot& s) {
          ++reads;
          if (const auto digit = LoneDigit(s, WhiteOnBlack)) {
            last = digit;
            clear = false;
            return false;
          }
          if (!last || !ClearWithCursorHome(s)) {
            clear = false;
            return false;
          }
          if (!clear) clear_since = Clock::now();
          clear = true;
          return Clock::now() - clear_since >= AnswerWait;
        },
        std::chrono::seconds(10));
    if (!done) {
      return testing::AssertionFailure()
             << "round " << round << (last ? " did not end" : " showed no digit") << " in " << reads
             << " reads of the console, which shows:\n"
             << game_.Last().Text();
    }
    sequence_.push_back(*last);
    return testing::AssertionSuccess();
  }

  testing::AssertionResult TypeAndSeeEcho(int digit) {
    game_.Type(std::string(1, static_cast<char>('0' + digit)));
    if (!game_.WaitFor([&](const ConsoleSnapshot& s) {
          return s.At(0, 0).glyph == u'0' + digit && (s.At(0, 0).attribute & 0xFF) == YellowOnBlack;
        })) {
      return testing::AssertionFailure()
             << "no yellow echo of " << digit << "; the console shows:\n"
             << game_.Last().Text();
    }
    return testing::AssertionSuccess();
  }

  // Types the sequence back, each key after the last one's clear.
  testing::AssertionResult AnswerRound() {
    for (std::size_t i = 0; i < sequence_.size(); ++i) {
      if (auto echo = TypeAndSeeEcho(sequence_[i]); !echo) return echo;
      const bool last = i + 1 == sequence_.size();
      // After the round's last key the next round follows the clear at once.
      const bool cleared = game_.WaitFor([&](const ConsoleSnapshot& s) {
        return last ? (s.At(0, 0).attribute & 0xFF) != YellowOnBlack || s.At(0, 0).Blank()
                    : ClearWithCursorHome(s);
      });
      if (!cleared) return testing::AssertionFailure() << "the echo was not cleared";
    }
    return testing::AssertionSuccess();
  }

  const std::vector<int>& Sequence() const { return sequence_; }

 private:
  ConsoleChild& game_;
  std::vector<int> sequence_;
};

class GameTest : public WindowsE2eTest {};

TEST_F(GameTest, TheTitleInThePcsColoursThenThePromptInWhite) {
  ConsoleChild& game = Launch();
  ASSERT_TRUE(SeeTitle());
  // The background under the cursor at start is the console's black, so
  // blanks keep it.
  EXPECT_EQ(game.Last().At(0, 0).attribute & 0xF0, 0);
  game.Type(" ");
  ASSERT_TRUE(SeePrompt());
  game.Type("12");
  ASSERT_TRUE(game.WaitFor([](const ConsoleSnapshot& s) {
    return s.RowText(1) == "12" && s.cursor_row == 1 && s.cursor_column == 2;
  }));
  EXPECT_TRUE(RowIn(game.Last(), 1, WhiteOnBlack));
  game.RaiseCtrlC();
  EXPECT_EQ(game.WaitForExit(), DWORD{255});
  EXPECT_TRUE(HandedBack({std::string(SpeedPrompt), "12^C"}));
}

TEST_F(GameTest, ABotPassesRoundsAtLevelNineThenAWrongKeyEndsWithTheScore) {
  ConsoleChild& game = Launch();
  ASSERT_TRUE(PassTitle());
  game.Type("9\r");
  Bot bot(game);
  constexpr int Passed = 3;
  for (int round = 1; round <= Passed; ++round) {
    ASSERT_TRUE(bot.WatchRound(round));
    ASSERT_TRUE(bot.AnswerRound()) << "in round " << round;
  }
  ASSERT_TRUE(bot.WatchRound(Passed + 1));
  // The first key right, the second wrong.
  ASSERT_TRUE(bot.TypeAndSeeEcho(bot.Sequence()[0]));
  ASSERT_TRUE(game.WaitFor(ClearWithCursorHome));
  // A wrong key's echo gives way to the score at once.
  game.Type(std::string(1, static_cast<char>('0' + (bot.Sequence()[1] + 1) % 10)));
  EXPECT_EQ(game.WaitForExit(), DWORD{0});
  // The score stays, in yellow, and what comes next starts below it.
  const std::string score = "Your score is " + std::to_string(Passed);
  EXPECT_TRUE(HandedBack({score}));
  const ConsoleSnapshot after = ReadConsole();
  EXPECT_TRUE(RowIn(after, after.cursor_row - 1, YellowOnBlack));
}

}  // namespace
}  // namespace quorrin::windows_e2e
