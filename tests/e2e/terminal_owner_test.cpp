// The terminal's one owner under job control and a blocked terminal: a game
// started where it cannot have the terminal, Ctrl-Z while the output is
// blocked, Ctrl-Z and fg under a shell that runs the game as its child, the
// cursor's shape handed back as found, and a background no one measured.
#include <csignal>
#include <string>
#include <string_view>

#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

// A row of the screen that holds `text`.
bool ShowsSomewhere(const EmulatedScreen& screen, std::string_view text) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// A row of the screen that begins with `text`, and whose line is complete
// (the cursor is below it).
bool ShowsLine(const EmulatedScreen& screen, std::string_view text) {
  for (int row = 1; row < screen.Cursor().row; ++row) {
    if (screen.RowText(row).starts_with(text)) return true;
  }
  return false;
}

class TerminalOwnerTest : public E2eTest {
 protected:
  Session& Bash() {
    StartOptions options;
    options.arguments = {"--norc", "--noprofile", "-i"};
    options.environment = {
        {"PS1", "$ "}, {"HISTFILE", std::nullopt}, {"PROMPT_COMMAND", std::nullopt}};
    options.shell_text.clear();
    Session& bash = Launch("/bin/bash", options);
    EXPECT_TRUE(bash.WaitFor("bash's prompt", [&] { return ShowsSomewhere(bash.Screen(), "$"); }));
    return bash;
  }

  // The shell runs `command` (QUORRIN stands for the game).
  static void Run(Session& bash, std::string command) {
    const auto at = command.find("QUORRIN");
    if (at != std::string::npos) command.replace(at, 7, kProgram);
    bash.Type(command + "\r");
  }
};

// In a background process group whose shell has gone (an orphaned group),
// the kernel refuses the terminal with EIO; the terminal is still there,
// so it is no hang-up: a message, status 1, and nothing else written.
TEST_F(TerminalOwnerTest, AnOrphanedBackgroundJobSaysSoAndEndsWithStatusOne) {
  Session& bash = Bash();
  Run(bash, "(sh -c '\"QUORRIN\"; echo \"status $?\"' &)");
  ASSERT_TRUE(
      bash.WaitFor("the game's status", [&] { return ShowsLine(bash.Screen(), "status "); }));
  EXPECT_TRUE(ShowsLine(bash.Screen(), "status 1"));
  EXPECT_TRUE(
      ShowsSomewhere(bash.Screen(), "quorrin: cannot take the terminal: this is a background"));
  EXPECT_FALSE(ShowsSomewhere(bash.Screen(), "Quorrin version"));
  EXPECT_EQ(bash.Screen().CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_TRUE(bash.Screen().PenIsDefault());
}

// Under `sh -c` the game and the sh stop together, and bash, seeing the sh
// stop, may take the terminal back before the game has handed it back: the
// hand-back then runs in the background, and must finish there, so that one
// fg brings the game back. Here the shell always takes it first.
TEST_F(TerminalOwnerTest, AStopHandedBackFromTheBackgroundEndsAfterOneFg) {
  Session& game = Launch(kProgram);
  Player player(game);
  ASSERT_TRUE(player.SeeTitle());
  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    game.StopFromShell();
    ASSERT_TRUE(game.WaitForStop());
    EXPECT_TRUE(HandsTerminalBack(game)) << "from the background";
    const std::size_t shown = game.BytesShown();
    game.Foreground();
    // Only a game that runs draws its screen again.
    ASSERT_TRUE(game.WaitFor("the title drawn again after fg", [&] {
      return game.BytesShown() > shown && game.Screen().RowText(7) == kTitleBlue &&
             game.Screen().Cursor() == Position{8, 1};
    }));
  }
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// The same with a real bash and sh, as a player would run it.
TEST_F(TerminalOwnerTest, CtrlZAndFgUnderShCResumeTheGameEveryTime) {
  Session& bash = Bash();
  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string done = "done " + std::to_string(run);
    // sh catches the break (so it goes on to say it is done), and the game
    // gets it as a player's Ctrl-C.
    Run(bash, "sh -c 'trap : INT; \"QUORRIN\"; echo " + done + "'");
    Player player(bash);
    ASSERT_TRUE(player.SeeTitle());
    bash.Type("\x1a");
    ASSERT_TRUE(bash.WaitFor("bash's report of the stop",
                             [&] { return ShowsSomewhere(bash.Screen(), "Stopped"); }));
    bash.Type("fg\r");
    // Redrawn: bash's lines took the cursor below the title's.
    ASSERT_TRUE(player.SeeTitle()) << "after fg";
    bash.Type("\x03");
    ASSERT_TRUE(bash.WaitFor("the shell's line after the game",
                             [&] { return ShowsLine(bash.Screen(), done); }));
    bash.Type("printf '\\033[H\\033[2J'\r");
    ASSERT_TRUE(
        bash.WaitFor("a clear screen", [&] { return !ShowsSomewhere(bash.Screen(), done); }));
  }
  bash.Type("exit\r");
  EXPECT_TRUE(ExitedWith(bash.WaitForExit(), 0));
}

// A terminal that takes no output (a stalled connection) does not hold
// Ctrl-Z back, nor a Ctrl-C right after it.
class BlockedTerminalTest : public E2eTest {
 protected:
  Session& GameBlockedInItsWrite() {
    Session& game = Launch(kProgram);
    Player player(game);
    EXPECT_TRUE(player.SeeTitle());
    game.StopOutput();
    // Redraws that the terminal cannot take: the game blocks in its write.
    game.Resize(30, 100);
    game.Resize(25, 80);
    return game;
  }
};

TEST_F(BlockedTerminalTest, CtrlZStopsTheGameWithinASecond) {
  Session& game = GameBlockedInItsWrite();
  game.Type("\x1a");
  ASSERT_TRUE(game.WaitForStop(seconds(1)));
  EXPECT_TRUE(HandsModesBack(game));
  game.ResumeOutput();
  game.SignalGroup(SIGCONT);
  Player player(game);
  ASSERT_TRUE(player.SeeTitle()) << "after fg";
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

TEST_F(BlockedTerminalTest, CtrlCRightAfterCtrlZEndsTheGameWithinASecond) {
  Session& game = GameBlockedInItsWrite();
  game.Type("\x1a\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(seconds(1)), 255));
  EXPECT_TRUE(HandsModesBack(game));
  game.ResumeOutput();
}

// The cursor's shape comes back as the terminal reported it at start, on a
// stop and at the end; without an answer, as DECSCUSR's 0, the terminal's
// own default (libvterm's: a blinking block). The last shape the game
// writes is that. The answer never reaches the game as keys: the title
// still waits when it is redrawn.
struct CursorCase {
  const char* name;
  const char* users_style;  // DECSCUSR before the start
  TerminalAnswers answers;
  int shape;
  bool blinks;
  const char* last_style;  // the last DECSCUSR the game wrote
};

// The last DECSCUSR (CSI Ps SP q) in `bytes`.
std::string LastCursorStyle(const std::string& bytes) {
  const std::size_t end = bytes.rfind(" q");
  if (end == std::string::npos) return "";
  const std::size_t begin = bytes.rfind("\x1b[", end);
  return begin == std::string::npos ? "" : bytes.substr(begin, end + 2 - begin);
}

void PrintTo(const CursorCase& c, std::ostream* out) {
  *out << c.name;
}

class CursorStyleTest : public E2eTest, public testing::WithParamInterface<CursorCase> {
 protected:
  testing::AssertionResult UsersShape(const Session& game) {
    const CursorCase& c = GetParam();
    const EmulatedScreen& screen = game.Screen();
    if (screen.CursorShape() == c.shape && screen.CursorBlinks() == c.blinks) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the cursor is shape " << screen.CursorShape()
           << (screen.CursorBlinks() ? ", blinking" : ", steady") << "; it was shape " << c.shape
           << (c.blinks ? ", blinking" : ", steady");
  }
};

TEST_P(CursorStyleTest, ComesBackAsFoundOnAStopAndAtTheEnd) {
  const CursorCase& c = GetParam();
  StartOptions options;
  options.shell_text = std::string(c.users_style) + "$ quorrin\r\n";
  options.answers = c.answers;
  Session& game = Launch(kProgram, options);
  Player player(game);
  ASSERT_TRUE(player.SeeTitle());
  EXPECT_EQ(game.Screen().CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE) << "the PC's cursor";
  game.Type("\x1a");
  ASSERT_TRUE(game.WaitForStop());
  EXPECT_TRUE(UsersShape(game)) << "while stopped";
  game.SignalGroup(SIGCONT);
  ASSERT_TRUE(player.SeeTitle()) << "after fg";
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_TRUE(UsersShape(game)) << "at the end";
  EXPECT_EQ(LastCursorStyle(game.Received()), c.last_style);
  EXPECT_TRUE(HandsModesBack(game));
}

INSTANTIATE_TEST_SUITE_P(
    , CursorStyleTest,
    testing::Values(CursorCase{"SteadyBlockReported", "\x1b[2 q", TerminalAnswers::LikeXterm,
                               VTERM_PROP_CURSORSHAPE_BLOCK, false, "\x1b[2 q"},
                    CursorCase{"SteadyBarReported", "\x1b[6 q", TerminalAnswers::DeviceAttributes,
                               VTERM_PROP_CURSORSHAPE_BAR_LEFT, false, "\x1b[6 q"},
                    CursorCase{"BlinkingUnderlineReported", "\x1b[3 q", TerminalAnswers::LikeXterm,
                               VTERM_PROP_CURSORSHAPE_UNDERLINE, true, "\x1b[3 q"},
                    CursorCase{"NoAnswerGetsTheTerminalsDefault", "\x1b[6 q",
                               TerminalAnswers::Nothing, VTERM_PROP_CURSORSHAPE_BLOCK, true,
                               "\x1b[0 q"}),
    [](const testing::TestParamInfo<CursorCase>& param) { return std::string(param.param.name); });

// qterminal's COLORFGBG says dark whatever its scheme, and it answers no
// OSC 11: on its light scheme the game must still paint the PC's black.
TEST(UnmeasuredBackgroundTest, ADarkColorFgBgWithoutAnAnswerGetsThePcBlack) {
  StartOptions options;
  options.theme = XtermLightTheme();
  options.answers = TerminalAnswers::DeviceAttributes;
  options.environment = {{"COLORFGBG", "15;0"}};
  const auto game = Session::Start(kProgram, options);
  Player player(*game);
  ASSERT_TRUE(player.SeeTitle());
  const EmulatedScreen& screen = game->Screen();
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= screen.Columns(); ++column) {
      ASSERT_EQ(screen.DrawnBackground(row, column), Rgb8{})
          << "row " << row << ", column " << column << " is not on the PC's black";
    }
  }
  game->Type("\x03");
  EXPECT_TRUE(ExitedWith(game->WaitForExit(), 255));
  EXPECT_TRUE(HandsTerminalBack(*game));
}

// The Linux console has no DECSCUSR: the game asks for the PC's underline
// with the console's own sequence while it plays, and gives the console's
// default back on the way out, a stop included.
TEST(LinuxConsoleCursorTest, TheConsolesOwnUnderlineWhilePlayingAndItsDefaultAfter) {
  StartOptions options;
  options.environment = {{"TERM", "linux"}};
  const auto game = Session::Start(kProgram, options);
  Player player(*game);
  ASSERT_TRUE(player.SeeTitle());
  EXPECT_NE(game->Received().find("\x1b[?2c"), std::string::npos) << "no underline asked for";
  game->Type("\x1a");
  ASSERT_TRUE(game->WaitForStop());
  EXPECT_TRUE(game->Received().ends_with("\x1b[?0c")) << "not given back on the stop";
  game->SignalGroup(SIGCONT);
  EXPECT_TRUE(game->WaitFor("the underline asked for again", [&] {
    return game->Received().rfind("\x1b[?2c") > game->Received().rfind("\x1b[?0c");
  }));
  game->Type("\x03");
  EXPECT_TRUE(ExitedWith(game->WaitForExit(), 255));
  EXPECT_TRUE(game->Received().ends_with("\x1b[?0c")) << "not given back at the end";
}

}  // namespace
}  // namespace quorrin::e2e
