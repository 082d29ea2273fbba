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

// Mouse, focus, menu and size records mean nothing to the game; a paste far
// beyond the queue loses nothing before it and lets Ctrl-C end it at once.
TEST_F(WaysOutTest, OtherRecordsAreIgnoredAndAHugePasteStillLetsCtrlCEndTheGame) {
  ConsoleChild& game = Launch();
  ASSERT_TRUE(PassTitle());
  std::vector<INPUT_RECORD> noise = OtherRecords();
  noise.push_back(KeyRecord('1', true));
  noise.push_back(KeyRecord('1', false));
  game.Write(noise);
  ASSERT_TRUE(game.WaitFor([](const ConsoleSnapshot& s) {
    return s.RowText(1) == "1" && s.cursor_row == 1 && s.cursor_column == 1;
  })) << game.Last().Text();
  // 100,000 keys: more than the line takes, and more than the queue keeps.
  std::vector<INPUT_RECORD> paste;
  for (int i = 0; i < 50'000; ++i) {
    paste.push_back(KeyRecord('7', true));
    paste.push_back(KeyRecord('7', false));
  }
  game.Write(paste);
  const auto start = Clock::now();
  game.Press({'C', 46, 3, LEFT_CTRL_PRESSED});
  EXPECT_EQ(game.WaitForExit(std::chrono::seconds(20)), DWORD{255});
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  // The "1" typed before stays; of the paste, what the line took before
  // the break came (at most its 126 characters), then "^C".
  const ConsoleSnapshot after = ReadConsole();
  const std::string last = after.RowText(after.cursor_row - 1);
  ASSERT_TRUE(last.ends_with("^C")) << after.Text();
  EXPECT_EQ(last.substr(0, last.size() - 2).find_first_not_of("17"), std::string::npos)
      << after.Text();
  EXPECT_NE(after.Text().find(std::string(SpeedPrompt) + "\n1"), std::string::npos) << after.Text();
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
