// The ways quorrin.exe ends on the Windows console, and that each hands
// the console back.
#include <algorithm>

#include "tests/windows/e2e_test.hpp"

namespace quorrin::windows_e2e {
namespace {

class WaysOutTest : public WindowsE2eTest {};

struct BreakCase {
  const char* name;
  bool as_event;  // CTRL_C_EVENT; otherwise this key record
  KeyStroke key;
};

TEST_F(WaysOutTest, CtrlCAndCtrlBreakEndWithCaretCAndStatus255) {
  const BreakCase cases[] = {
      {"Ctrl-C raised by the console", true, {}},
      {"Ctrl+C as a key record", false, {'C', 46, 3, LEFT_CTRL_PRESSED}},
      {"Ctrl+Pause (VK_CANCEL) as a key record", false, {VK_CANCEL, 69, 0, LEFT_CTRL_PRESSED}},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    before_ = ReadConsole();
    ConsoleChild& game = Launch();
    ASSERT_TRUE(PassTitle());
    if (c.as_event) {
      game.RaiseCtrlC();
    } else {
      game.Press(c.key);
    }
    EXPECT_EQ(game.WaitForExit(), DWORD{255});
    EXPECT_TRUE(HandedBack({std::string(SpeedPrompt), "^C"}));
  }
}

TEST_F(WaysOutTest, ABreakDuringTheTitlesPauseEndsAtOnce) {
  ConsoleChild& game = Launch();
  ASSERT_TRUE(SeeTitle());
  const auto start = Clock::now();
  game.RaiseCtrlC();
  EXPECT_EQ(game.WaitForExit(), DWORD{255});
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(TitlePauseMs / 2));
  EXPECT_TRUE(HandedBack({"", std::string(TitlePresents), std::string(TitleName), "", "", "",
                          std::string(TitleAuthor), "^C"}));
}

TEST_F(WaysOutTest, InputThatIsNotTheConsoleGetsOneMessageAndStatus1) {
  ConsoleChild& game = Launch(/*no_input=*/true);
  EXPECT_EQ(game.WaitForExit(), DWORD{1});
  const std::string error = game.ErrorOutput();
  EXPECT_EQ(error.rfind("quorrin: ", 0), 0u) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  EXPECT_TRUE(HandedBack({}));
}

}  // namespace
}  // namespace quorrin::windows_e2e
