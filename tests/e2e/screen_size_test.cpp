// The screen whatever the window does: a smaller window and back, a window
// too large for any screen, a terminal that cannot place the cursor, and
// the cursor's shape while the game has the terminal.
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

class ScreenSizeTest : public PlayerTest {};

TEST_F(ScreenSizeTest, AfterAShrinkAndAGrowDuringTheTitleTheWholeTitleShowsAgain) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  const Snapshot title = game.Screen().Take();

  std::size_t shown = game.BytesShown();
  game.Resize(8, 30);
  ASSERT_TRUE(game.WaitFor("the title cut to 30x8", [&] {
    return game.BytesShown() > shown &&
           ShowsExactly(game.Screen(), {{2, std::string(kTitleGreen.substr(0, 30))},
                                        {3, std::string(kTitleRed.substr(0, 30))},
                                        {7, std::string(kTitleBlue.substr(0, 30))}});
  }));

  shown = game.BytesShown();
  game.Resize(25, 80);
  ASSERT_TRUE(game.WaitFor("the whole title again, colours and cursor as before", [&] {
    return game.BytesShown() > shown && game.Screen().Take().LooksLike(title);
  })) << game.Screen().Take().Differences(title);

  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// A window smaller than the PC's screen at start shows its top left; once
// enlarged, the whole title, and then the prompt.
class SmallStartTest : public PlayerTest,
                       public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(SmallStartTest, TheTitleAndThePromptShowOnceTheWindowIsEnlarged) {
  StartOptions options;
  options.rows = GetParam().first;
  options.columns = GetParam().second;
  Player& player = Play(options);
  Session& game = player.Game();
  // Its cursor shape is set once it has read the window's size.
  ASSERT_TRUE(game.WaitFor("the game taking the terminal",
                           [&] { return game.Received().find("\x1b[3 q") != std::string::npos; }));
  game.Resize(25, 80);
  ASSERT_TRUE(player.SeeTitle());
  game.Type(" ");
  ASSERT_TRUE(player.SeePrompt());
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(, SmallStartTest, testing::Values(std::pair{10, 40}, std::pair{1, 1}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& param) {
                           return std::to_string(param.param.second) + "x" +
                                  std::to_string(param.param.first);
                         });

// 65535x65535, the largest size a window can report, at start or later:
// the game goes on (the screen it keeps is bounded), and Ctrl-C still ends
// it at once.
struct HugeCase {
  const char* name;
  bool at_start;
};

class HugeWindowTest : public PlayerTest, public testing::WithParamInterface<HugeCase> {};

TEST_P(HugeWindowTest, TheGameGoesOnAndCtrlCEndsIt) {
  StartOptions options;
  if (GetParam().at_start) options.reported_size = std::pair{65535, 65535};
  Player& player = Play(options);
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  if (!GetParam().at_start) {
    const std::size_t shown = game.BytesShown();
    game.ReportSize(65535, 65535);
    ASSERT_TRUE(game.WaitFor("a redraw", [&] { return game.BytesShown() > shown; }));
    ASSERT_TRUE(player.SeeTitle());
  }
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(seconds(5)), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(, HugeWindowTest,
                         testing::Values(HugeCase{"AtStart", true}, HugeCase{"ByAResize", false}),
                         [](const testing::TestParamInfo<HugeCase>& param) {
                           return std::string(param.param.name);
                         });

// A file that is gone when the test is over, whichever way it ends.
struct ScratchFile {
  std::string path = testing::TempDir() + "quorrin-stderr-XXXXXX";
  ScratchFile() {
    const int fd = mkstemp(path.data());
    if (fd >= 0) close(fd);
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  std::string Text() const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// dumb, which Emacs' shell buffers set, and a printing terminal's entry,
// which ncurses refuses to set up at all.
class NoCursorTest : public PlayerTest, public testing::WithParamInterface<std::string> {};

TEST_P(NoCursorTest, ATerminalThatCannotPlaceTheCursorGetsOneLineAndNothingWritten) {
  const ScratchFile errors;
  StartOptions options;
  options.environment = {{"TERM", GetParam()}};
  options.stderr_path = errors.path;
  Session& game = Launch(kProgram, options);
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 1));
  EXPECT_EQ(game.BytesShown(), 0u);
  EXPECT_EQ(errors.Text(), "quorrin: this terminal (TERM=" + GetParam() +
                               ") cannot place the cursor; run it in a terminal emulator\n");
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(, NoCursorTest, testing::Values("dumb", "dumb-emacs-ansi"),
                         [](const testing::TestParamInfo<std::string>& param) {
                           std::string name;
                           for (char c : param.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// The PC's cursor is a blinking underline; a stop hands the terminal's own
// back, and the continued game takes the underline again.
TEST_F(ScreenSizeTest, TheCursorIsThePcsUnderlineWhileTheGameHasTheTerminal) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  EXPECT_EQ(game.Screen().CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_TRUE(game.Screen().CursorBlinks());

  game.Type("\x1a");
  ASSERT_TRUE(game.WaitForStop());
  EXPECT_TRUE(HandsTerminalBack(game));
  game.SignalGroup(SIGCONT);
  ASSERT_TRUE(game.WaitForContinue());
  ASSERT_TRUE(game.WaitFor("the underline again", [&] {
    return game.Screen().CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE &&
           game.Screen().CursorBlinks();
  }));

  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

}  // namespace
}  // namespace quorrin::e2e
