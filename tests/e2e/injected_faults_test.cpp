// Faults of the system under the game, put in by a preloaded library
// (testing/faults/) or a crafted terminfo entry: each ends with the
// terminal handed back and the end the player is told of.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/player.hpp"

namespace quorrin::e2e {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Typed, it sets off the fault the library was given.
constexpr std::string_view kTrigger = "\x1d";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class InjectedFaultTest : public PlayerTest {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("quorrin-faults-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override {
    PlayerTest::TearDown();
    std::filesystem::remove_all(directory_);
  }

  // A game with `fault` injected, its standard error in a file.
  Player& PlayWith(const char* fault) {
    StartOptions options;
    options.preloaded = {QUORRIN_FAULT_INJECTION};
    options.environment = {{"QUORRIN_FAULT", fault}};
    options.stderr_path = ErrorPath();
    return Play(options);
  }
  std::string ErrorPath() const { return (directory_ / "stderr").string(); }
  std::string Errors() const { return ReadFile(ErrorPath()); }

  std::filesystem::path directory_;
};

TEST_F(InjectedFaultTest, OutOfMemoryInPlayEndsWithOneLineAndStatusOne) {
  if (kSanitized) GTEST_SKIP() << "the address sanitizer's allocator stands in for malloc()";
  Player& player = PlayWith("out-of-memory");
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  // Every allocation fails from here on; the key ends the title's wait, and
  // the larger window needs room for what it shows.
  game.Type(kTrigger);
  game.Resize(30, 100);
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 1));
  EXPECT_EQ(Errors(), "quorrin: out of memory\n");
  EXPECT_TRUE(HandsTerminalBack(game));
}

// The crash handlers run on a stack of their own, so they hand the terminal
// back although the program's stack is used up.
TEST_F(InjectedFaultTest, AStackOverflowHandsTheTerminalBackAndEndsBySigsegv) {
  Player& player = PlayWith("stack-overflow");
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  game.Type(kTrigger);
  const std::optional<int> status = game.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  // Under the sanitizers their handler reports it and ends the program.
  if (kSanitized) {
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << DescribeStatus(*status);
  } else {
    EXPECT_TRUE(EndedBySignal(status, SIGSEGV));
  }
  EXPECT_TRUE(HandsTerminalBack(game));
}

TEST_F(InjectedFaultTest, AFailingSigactionAtStartIsAFailureWithItsMessage) {
  StartOptions options;
  options.preloaded = {QUORRIN_FAULT_INJECTION};
  options.environment = {{"QUORRIN_FAULT", "failing-sigaction"}};
  options.stderr_path = ErrorPath();
  Session& game = Launch(kProgram, options);
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 1));
  EXPECT_EQ(Errors(), "quorrin: cannot set up signal handling: Invalid argument\n");
  EXPECT_TRUE(HandsTerminalBack(game));
}

// tcsetattr() interrupted every time: the game neither spins nor hangs, and
// how it ends is said. The modes cannot come back, so only the end counts.
struct InterruptedCase {
  const char* name;
  std::function<void(Session&)> end;
  std::function<testing::AssertionResult(const std::optional<int>&)> ended;
  const char* errors;
};

void PrintTo(const InterruptedCase& c, std::ostream* out) {
  *out << c.name;
}

class InterruptedModesTest : public InjectedFaultTest,
                             public testing::WithParamInterface<InterruptedCase> {};

TEST_P(InterruptedModesTest, EndsWithoutSpinning) {
  const InterruptedCase& c = GetParam();
  Player& player = PlayWith("interrupted-tcsetattr");
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  game.Type(kTrigger);
  ASSERT_TRUE(player.SeePrompt());
  c.end(game);
  EXPECT_TRUE(c.ended(game.WaitForExit()));
  EXPECT_EQ(Errors(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    , InterruptedModesTest,
    testing::Values(
        InterruptedCase{
            "Sigterm", [](Session& game) { game.Signal(SIGTERM); },
            [](const std::optional<int>& status) { return EndedBySignal(status, SIGTERM); }, ""},
        InterruptedCase{"CtrlC", [](Session& game) { game.Type("\x03"); },
                        [](const std::optional<int>& status) { return ExitedWith(status, 1); },
                        "quorrin: tcsetattr: Interrupted system call\n"},
        InterruptedCase{"CtrlZAndFg",
                        [](Session& game) {
                          game.Type("\x1a");
                          if (game.WaitForStop()) game.SignalGroup(SIGCONT);
                        },
                        [](const std::optional<int>& status) { return ExitedWith(status, 1); },
                        "quorrin: tcsetattr: Interrupted system call\n"}),
    [](const testing::TestParamInfo<InterruptedCase>& param) {
      return std::string(param.param.name);
    });

// A terminfo entry whose Ss wants a string where the game passes a number
// (tiparm() would read the number as a pointer): the capability is taken as
// absent, and the game plays with the terminal's own cursor.
TEST_F(InjectedFaultTest, ACraftedSsIsTakenAsAbsent) {
  const std::filesystem::path source = directory_ / "crafted.src";
  std::ofstream(source) << "quorrin-crafted|an xterm whose Ss takes a string,\n"
                           "\tSs=\\E[%p1%s q, use=xterm-256color,\n";
  const std::filesystem::path terminfo = directory_ / "terminfo";
  const std::string tic = "tic -x -o '" + terminfo.string() + "' '" + source.string() + "'";
  ASSERT_EQ(std::system(tic.c_str()), 0) << tic;

  StartOptions options;
  options.environment = {{"TERMINFO", terminfo.string()}, {"TERM", "quorrin-crafted"}};
  options.stderr_path = ErrorPath();
  Player& player = Play(options);
  Session& game = player.Game();
  ASSERT_TRUE(player.SeeTitle());
  EXPECT_EQ(game.Received().find(" q"), std::string::npos) << "a cursor shape was set";
  game.Type("\x03");
  EXPECT_TRUE(ExitedWith(game.WaitForExit(), 255));
  EXPECT_EQ(Errors(), "");
  EXPECT_TRUE(HandsTerminalBack(game));
}

}  // namespace
}  // namespace quorrin::e2e
