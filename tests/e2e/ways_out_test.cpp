// Every way the program can end or be interrupted, and what it leaves on the
// terminal afterwards. (The normal end is checked by the game tests.)
#include <csignal>

#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

enum class Phase {
  kPrompt,     // "1" typed at the speed prompt
  kLongPause,  // level 11: the first digit stays 65,436 ms
  kKeyWait,    // level 10: round 1 shown, the game waits for the first key
};

testing::AssertionResult Reach(Player& player, Phase phase) {
  Session& game = player.Game();
  switch (phase) {
    case Phase::kPrompt:
      if (auto prompt = player.PassTitle(); !prompt) return prompt;
      return player.TypeLevel("1");
    case Phase::kLongPause:
      if (auto level = player.StartAtLevel("11"); !level) return level;
      return game.WaitFor("the first digit, with the cursor below it", [&] {
        return LoneDigit(game.Screen(), kWhite).has_value() &&
               game.Screen().Cursor() == Position{2, 1};
      });
    case Phase::kKeyWait:
      if (auto level = player.StartAtLevel("10"); !level) return level;
      return player.WatchRound(1);
  }
  return testing::AssertionFailure() << "unknown phase";
}

constexpr int kBySignal = -1;

struct WayOut {
  const char* name;
  Phase phase;
  std::string_view keys;  // typed; or else
  int signal;             // sent
  bool to_group;
  int status;        // the exit status; or kBySignal: the end by the signal sent
  bool shows_break;  // "^C" at the cursor, then a line end
};

void PrintTo(const WayOut& way, std::ostream* out) {
  *out << way.name;
}

class WaysOutTest : public PlayerTest, public testing::WithParamInterface<WayOut> {};

TEST_P(WaysOutTest, EndsWithItsStatusAndHandsTheTerminalBack) {
  const WayOut& way = GetParam();
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(Reach(player, way.phase));
  const Snapshot before = game.Screen().Take();

  if (!way.keys.empty()) {
    game.Type(way.keys);
  } else if (way.to_group) {
    game.SignalGroup(way.signal);
  } else {
    game.Signal(way.signal);
  }
  // At once, even in the middle of a 65 s pause.
  const std::optional<int> status = game.WaitForExit(seconds(5));
  if (way.status == kBySignal) {
    EXPECT_TRUE(EndedBySignal(status, way.signal));
  } else {
    EXPECT_TRUE(ExitedWith(status, way.status));
  }
  EXPECT_TRUE(HandsTerminalBack(game));

  const EmulatedScreen& screen = game.Screen();
  Position cursor = before.cursor;
  for (int row = 1; row <= before.rows; ++row) {
    std::string expected = before.RowText(row);
    if (way.shows_break && row == before.cursor.row) {
      expected.resize(static_cast<std::size_t>(before.cursor.column - 1), ' ');
      expected += "^C";
      cursor = Position{row + 1, 1};
    }
    EXPECT_EQ(screen.RowText(row), expected) << "row " << row;
  }
  EXPECT_EQ(screen.Cursor(), cursor);
}

INSTANTIATE_TEST_SUITE_P(
    , WaysOutTest,
    testing::Values(
        WayOut{"CtrlCAtThePrompt", Phase::kPrompt, "\x03", 0, false, 255, true},
        WayOut{"CtrlCDuringALongPause", Phase::kLongPause, "\x03", 0, false, 255, true},
        WayOut{"CtrlCWhileWaitingForAKey", Phase::kKeyWait, "\x03", 0, false, 255, true},
        WayOut{"SigtermDuringALongPause", Phase::kLongPause, "", SIGTERM, false, kBySignal, false},
        WayOut{"SighupWhileWaitingForAKey", Phase::kKeyWait, "", SIGHUP, true, kBySignal, false},
        WayOut{"SigquitAtThePrompt", Phase::kPrompt, "", SIGQUIT, false, kBySignal, false}),
    [](const testing::TestParamInfo<WayOut>& param) { return std::string(param.param.name); });

// Every signal whose default action ends a process, during the title: the
// game hands the terminal back and then ends by that same signal, so that
// its parent (make, xargs, a shell loop) sees how it ended.
class TerminatingSignalTest : public PlayerTest, public testing::WithParamInterface<int> {};

TEST_P(TerminatingSignalTest, DuringTheTitleHandsTheTerminalBackAndEndsByTheSignal) {
  const int signal = GetParam();
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  game.Signal(signal);
  EXPECT_TRUE(EndedBySignal(game.WaitForExit(seconds(5)), signal));
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(, TerminatingSignalTest,
                         testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                         SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPIPE,
                                         SIGPWR, SIGSTKFLT),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// A signal the game inherited as ignored (nohup, a job started without job
// control) stays ignored: the game goes on, and Ctrl-C still ends it.
class InheritedIgnoreTest : public PlayerTest, public testing::WithParamInterface<int> {};

TEST_P(InheritedIgnoreTest, LeavesTheSignalIgnored) {
  const int signal = GetParam();
  StartOptions options;
  options.ignored_signals = {signal};
  Player& player = Play(options);
  Session& game = player.Game();
  ASSERT_TRUE(Reach(player, Phase::kPrompt));
  game.Signal(signal);
  game.Type("0");
  ASSERT_TRUE(game.WaitFor("\"10\" at the prompt", [&] {
    return game.Screen().RowText(2) == "10" && game.Screen().Cursor() == Position{2, 3};
  }));
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(seconds(5)), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(, InheritedIgnoreTest, testing::Values(SIGHUP, SIGTERM, SIGUSR1),
                         [](const testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// The terminal stops taking output (a stalled connection) and the game is
// blocked writing a redraw: the signal and Ctrl-C still end it at once, the
// modes are handed back, and the output nobody can see is dropped.
struct BlockedEnd {
  const char* name;
  int signal;  // sent; or 0: Ctrl-C typed
};

void PrintTo(const BlockedEnd& end, std::ostream* out) {
  *out << end.name;
}

class BlockedOutputTest : public PlayerTest, public testing::WithParamInterface<BlockedEnd> {};

TEST_P(BlockedOutputTest, EndsTheGameAtOnceAndHandsTheModesBack) {
  const BlockedEnd& end = GetParam();
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(Reach(player, Phase::kPrompt));
  game.StopOutput();
  // Redraws that the terminal cannot take: the game blocks in its write.
  game.Resize(30, 100);
  game.Resize(25, 80);
  if (end.signal == 0) {
    game.Type("\x03");
  } else {
    game.Signal(end.signal);
  }
  const std::optional<int> status = game.WaitForExit(seconds(5));
  if (end.signal == 0) {
    EXPECT_TRUE(ExitedWith(status, 255));
  } else {
    EXPECT_TRUE(EndedBySignal(status, end.signal));
  }
  EXPECT_TRUE(HandsModesBack(game));
  game.ResumeOutput();
}

INSTANTIATE_TEST_SUITE_P(, BlockedOutputTest,
                         testing::Values(BlockedEnd{"Sigterm", SIGTERM},
                                         BlockedEnd{"Sighup", SIGHUP}, BlockedEnd{"CtrlC", 0}),
                         [](const testing::TestParamInfo<BlockedEnd>& param) {
                           return std::string(param.param.name);
                         });

// The terminal window closed under the game: it must end (not spin on a
// dead terminal) as SIGHUP ends a process, though it cannot restore anything.
class HangUpTest : public PlayerTest {};

TEST_F(HangUpTest, ClosingTheWindowEndsTheGameBySighup) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(Reach(player, Phase::kKeyWait));
  game.HangUp();
  EXPECT_TRUE(EndedBySignal(game.WaitForExit(seconds(5)), SIGHUP));
}

// Ctrl-Z: the terminal is handed back while the game is stopped, the shell
// writes on it, and SIGCONT brings the game's screen and modes back.
class SuspendTest : public PlayerTest {
 protected:
  testing::AssertionResult StopAndContinue(Session& game) {
    const termios game_modes = game.Modes();
    const KeyModesState game_key_modes = game.Screen().KeyModes();
    const Snapshot before = game.Screen().Take();
    game.Type("\x1a");
    if (auto stopped = game.WaitForStop(); !stopped) return stopped;
    if (auto handed = HandsTerminalBack(game); !handed) return handed << " while stopped";
    game.WriteAsOtherProgram("^Z\n[1]+  Stopped                 quorrin\n$ fg\nquorrin\n");
    auto shell = game.WaitFor("the shell's lines", [&] {
      for (int row = 1; row <= game.Screen().Rows(); ++row) {
        if (game.Screen().RowText(row) == "$ fg") return true;
      }
      return false;
    });
    if (!shell) return shell;
    game.SignalGroup(SIGCONT);
    auto back = game.WaitFor("the screen as it was before Ctrl-Z",
                             [&] { return game.Screen().Take().LooksLike(before); });
    if (!back) {
      return back << "; it differs in " << game.Screen().Take().Differences(before)
                  << "\nbefore Ctrl-Z it was:\n"
                  << before.Dump();
    }
    game_modes_ = game_modes;
    game_key_modes_ = game_key_modes;
    return testing::AssertionSuccess();
  }

  testing::AssertionResult ModesAsInTheGame(const Session& game) {
    const std::string difference =
        DescribeModesDifference(game_modes_, game.Modes()) +
        DescribeKeyModesDifference(game_key_modes_, game.Screen().KeyModes());
    if (difference.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "after SIGCONT the modes are not the game's again: " << difference;
  }

  termios game_modes_{};
  KeyModesState game_key_modes_{};
};

TEST_F(SuspendTest, AtThePromptTheLineTypedSoFarSurvives) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(Reach(player, Phase::kPrompt));
  ASSERT_TRUE(StopAndContinue(game));
  game.Type("0");
  ASSERT_TRUE(game.WaitFor("\"10\" at the prompt", [&] {
    return game.Screen().RowText(2) == "10" && game.Screen().Cursor() == Position{2, 3};
  }));
  EXPECT_TRUE(ModesAsInTheGame(game));
  game.Type("\r");
  ASSERT_TRUE(player.WatchRound(1));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 0));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_TRUE(HandsTerminalBack(game));
}

TEST_F(SuspendTest, WhileWaitingForAKeyTheGameGoesOn) {
  Player& player = Play();
  Session& game = player.Game();
  ASSERT_TRUE(Reach(player, Phase::kKeyWait));
  ASSERT_TRUE(StopAndContinue(game));
  ASSERT_TRUE(player.AnswerRound(false));
  EXPECT_TRUE(ModesAsInTheGame(game));
  ASSERT_TRUE(player.WatchRound(2));
  ASSERT_TRUE(player.MissWith(WrongKeyFor(player.Sequence()[0]), 1));
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 0));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// The keyboard modes: keypad-transmit (on xterm-256color: application
// cursor keys and keypad) and Alt as ESC while the game runs, and Alt's
// setting handed back exactly as the terminal had it, whichever it was.
class KeyModesTest : public PlayerTest, public testing::WithParamInterface<bool> {
 protected:
  Player& PlayWithAltSetting() {
    StartOptions options;
    options.shell_text = std::string(GetParam() ? "\x1b[?1036h" : "\x1b[?1036l") + "$ quorrin\r\n";
    return Play(options);
  }
};

constexpr KeyModesState kGameKeyModes{true, true, true};

TEST_P(KeyModesTest, AreTheGamesWhileItRunsAndTheTerminalsAfterABreak) {
  Player& player = PlayWithAltSetting();
  Session& game = player.Game();
  ASSERT_TRUE(Reach(player, Phase::kPrompt));
  EXPECT_EQ(DescribeKeyModesDifference(kGameKeyModes, game.Screen().KeyModes()), "");
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(seconds(5)), 255));
  EXPECT_TRUE(HandsTerminalBack(game));
}

// Stopped by something other than Ctrl-Z, the game hands nothing back, so
// once continued it must not save its own Alt setting over the terminal's.
TEST_P(KeyModesTest, StopAndContinueWithoutCtrlZKeepsTheTerminalsSetting) {
  Player& player = PlayWithAltSetting();
  Session& game = player.Game();
  ASSERT_TRUE(Reach(player, Phase::kPrompt));
  game.Signal(SIGSTOP);
  ASSERT_TRUE(game.WaitForStop());
  game.SignalGroup(SIGCONT);
  ASSERT_TRUE(game.WaitForContinue());
  game.Type("0\r");
  ASSERT_TRUE(player.WatchRound(1));
  EXPECT_EQ(DescribeKeyModesDifference(kGameKeyModes, game.Screen().KeyModes()), "");
  game.SignalGroup(SIGHUP);
  EXPECT_TRUE(EndedBySignal(game.WaitForExit(seconds(5)), SIGHUP));
  EXPECT_TRUE(HandsTerminalBack(game));
}

INSTANTIATE_TEST_SUITE_P(, KeyModesTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "AltSentAsEscBefore"
                                                          : "AltNotSentAsEscBefore");
                         });

}  // namespace
}  // namespace quorrin::e2e
