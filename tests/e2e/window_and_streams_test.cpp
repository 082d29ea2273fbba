// The window changing size under the game, and the program's streams.
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

class WindowTest : public PlayerTest {};

TEST_F(WindowTest, ResizesMidGameLeaveNoGarbageAndTheGameGoesOn) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.PassTitle());
  ASSERT_TRUE(player.TypeLevel("1"));

  // Narrower than the prompt: the game redraws, what fits stays, nothing
  // else appears.
  std::size_t shown = game.BytesShown();
  game.Resize(20, 40);
  const std::string cut(kPrompt.substr(0, 40));
  ASSERT_TRUE(game.WaitFor("the redrawn prompt, cut to 40 columns, and the \"1\"", [&] {
    // The byte count was taken before the resize, so a rise means the game has written something
    // since. Without it the wait could end on a screen that matched before the redraw.
    return game.BytesShown() > shown && ShowsExactly(game.Screen(), {{1, cut}, {2, "1"}}) &&
           game.Screen().Cursor() == Position{2, 2};
  }));
  // The new key must join the line typed before the resize: "1" and "0" make level 10, with the
  // cursor just past the second digit, in column 3.
  game.Type("0");
  ASSERT_TRUE(game.WaitFor("\"10\" at the prompt", [&] {
    return ShowsExactly(game.Screen(), {{1, cut}, {2, "10"}}) &&
           game.Screen().Cursor() == Position{2, 3};
  }));
  game.Type("\r");
  ASSERT_TRUE(player.WatchRound(1));
  ASSERT_TRUE(player.AnswerRound(false));
  ASSERT_TRUE(player.WatchRound(2));

  // Larger, while the game waits for a key.
  shown = game.BytesShown();
  game.Resize(30, 100);
  ASSERT_TRUE(game.WaitFor("the redrawn empty screen", [&] {
    // The screen is blank while the game waits for a key, so it looks the same before and after
    // this resize; only the rise in bytes shows that a redraw took place.
    return game.BytesShown() > shown && ClearWithCursorHome(game.Screen());
  }));
  ASSERT_TRUE(player.AnswerRound(false));
  ASSERT_TRUE(player.WatchRound(3));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 2));
  EXPECT_EQ(game.Screen().Rows(), 30);
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_TRUE(ShowsExactly(game.Screen(), {{1, "Your score is 2"}}));
  EXPECT_TRUE(HandsTerminalBack(game));
}

class StreamsTest : public PlayerTest {};

// A file that is gone when the test is over, whichever way it ends.
struct ScratchFile {
  std::string path = testing::TempDir() + "quorrin-stdout-XXXXXX";
  ScratchFile() {
    // mkstemp writes the real name over the X's inside path, so path names the created file from
    // here on. The descriptor is closed at once, as only the name is used.
    const int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
  }
  ~ScratchFile() {
    std::error_code ignored;
    // The overload with an error code reports a failure there instead of throwing, which in a
    // destructor would end the whole test program.
    std::filesystem::remove(path, ignored);
  }
};

TEST_F(StreamsTest, WithStandardOutputInAFileTheGamePlaysOnTheTerminalAndTheFileStaysEmpty) {
  const ScratchFile output;
  StartOptions options;
  options.stdout_path = output.path;
  Player& player = Play(options);
  Session& game = player.Game();
  ASSERT_TRUE(player.StartAtLevel("10"));
  ASSERT_TRUE(player.WatchRound(1));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 0));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_EQ(std::filesystem::file_size(output.path), 0u);
}

TEST_F(StreamsTest, WithoutAControllingTerminalItSaysSoInOneLineAndExitsWithOne) {
  const DetachedRun run = RunWithoutTerminal(kProgram, seconds(10));
  EXPECT_TRUE(ExitedWith(run.status, 1));
  EXPECT_EQ(run.out, "");
  // Without this check an empty message would pass the next one: find gives npos, and size() - 1
  // wraps round to the same value.
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not exactly one line: " << Visible(run.err);
  std::string lower;
  for (char c : run.err) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(lower.find("tty") != std::string::npos || lower.find("terminal") != std::string::npos)
      << "the message does not say what failed: " << run.err;
}

}  // namespace
}  // namespace quorrin::e2e
