// The harness against a small program of known behaviour, so that a failing
// game scenario points at the game and not at the harness.
#include <csignal>

#include "tests/e2e/e2e_test.hpp"

namespace quorrin::e2e {
namespace {

// Drives a stub through a terminal session and checks what comes back on the emulated screen, in
// the terminal modes and in the exit status. StartStub waits for the stub's greeting on rows 1 and
// 2 before a test sends input, so replies are looked for from row 3 down. The last test needs no
// terminal and bypasses StartStub.
const std::string kStub = QUORRIN_E2E_STUB;

class HarnessTest : public E2eTest {
 protected:
  Session& StartStub(StartOptions options = {}) {
    Session& session = Launch(kStub, std::move(options));
    // EXPECT rather than ASSERT, because a gtest ASSERT needs a function returning void and this
    // one returns the session; a test therefore goes on even when the greeting never shows.
    // Columns 1 and 5 are the first and last letters of "ready".
    EXPECT_TRUE(session.WaitFor("the stub's green \"ready\" below the shell's line", [&] {
      const auto& screen = session.Screen();
      return screen.RowText(1) == "$ quorrin" && screen.RowText(2) == "ready" &&
             screen.At(2, 1).fg == kGreen && screen.At(2, 5).fg == kGreen;
    }));
    return session;
  }
};

TEST_F(HarnessTest, TypedKeysReachTheProgramAndTheModesComeBack) {
  Session& stub = StartStub();
  stub.Type("a");
  ASSERT_TRUE(stub.WaitFor("key 97 and the cursor below it", [&] {
    return stub.Screen().RowText(3) == "key 97" && stub.Screen().Cursor() == Position{4, 1};
  }));
  EXPECT_EQ(stub.Screen().At(3, 1).fg, kDefaultColour);
  stub.Type("q");
  EXPECT_TRUE(ExitedWith(stub.WaitForExit(), 0));
  EXPECT_TRUE(HandsTerminalBack(stub));
}

TEST_F(HarnessTest, PressedKeysAreEncodedAsTheTerminalSendsThem) {
  Session& stub = StartStub();
  stub.Press(VTERM_KEY_UP);
  stub.Press(VTERM_KEY_BACKSPACE);
  // Up arrives as three bytes, ESC [ A (27, 91, 65), and Backspace as the single byte 127; each
  // byte gets a row of its own.
  ASSERT_TRUE(stub.WaitFor("the bytes of Up and Backspace", [&] {
    const auto& screen = stub.Screen();
    return screen.RowText(3) == "key 27" && screen.RowText(4) == "key 91" &&
           screen.RowText(5) == "key 65" && screen.RowText(6) == "key 127";
  }));
}

TEST_F(HarnessTest, SeesWhatIsDrawnAndClearedAtOnce) {
  Session& stub = StartStub();
  stub.Type("f");
  // The F has to be matched before the clear wipes it, so the two waits must stay in this order.
  ASSERT_TRUE(
      stub.WaitFor("F at the top-left", [&] { return stub.Screen().At(1, 1).glyph == U'F'; }));
  ASSERT_TRUE(stub.WaitFor("the clear after it", [&] { return stub.Screen().Empty(); }));
}

TEST_F(HarnessTest, NoticesModesLeftChanged) {
  Session& stub = StartStub();
  stub.Type("x");
  EXPECT_TRUE(ExitedWith(stub.WaitForExit(), 7));
  const std::string difference = DescribeModesDifference(stub.ModesAtStart(), stub.Modes());
  EXPECT_NE(difference.find("-ICANON"), std::string::npos) << difference;
  EXPECT_NE(difference.find("-ECHO"), std::string::npos) << difference;
  EXPECT_FALSE(HandsTerminalBack(stub));
}

TEST_F(HarnessTest, ResizeReachesTheProgram) {
  Session& stub = StartStub();
  stub.Resize(20, 40);
  ASSERT_TRUE(stub.WaitFor("size 20x40", [&] { return stub.Screen().RowText(3) == "size 20x40"; }));
  EXPECT_EQ(stub.Screen().Rows(), 20);
  EXPECT_EQ(stub.Screen().Columns(), 40);
}

TEST_F(HarnessTest, CtrlZStopsTheProgramAndSigcontResumesIt) {
  Session& stub = StartStub();
  // Taken before Ctrl-Z, as the reference for the modes the stub must have again once resumed.
  const termios raw = stub.Modes();
  stub.Type("\x1a");
  ASSERT_TRUE(stub.WaitForStop());
  EXPECT_EQ(DescribeModesDifference(stub.ModesAtStart(), stub.Modes()), "");
  stub.SignalGroup(SIGCONT);
  ASSERT_TRUE(stub.WaitForContinue());
  // Waits for output from the resumed stub before comparing modes, since a process just continued
  // may not have run far enough to set them.
  ASSERT_TRUE(stub.WaitFor("back", [&] { return stub.Screen().RowText(3) == "back"; }));
  EXPECT_EQ(DescribeModesDifference(raw, stub.Modes()), "");
  stub.Type("q");
  EXPECT_TRUE(ExitedWith(stub.WaitForExit(), 0));
}

TEST_F(HarnessTest, CtrlCRaisesSigintInTheForegroundGroup) {
  Session& stub = StartStub();
  stub.Type("\x03");
  const auto status = stub.WaitForExit();
  // An empty status ends the test here, before it is dereferenced below; WTERMSIG has a meaning
  // only once WIFSIGNALED holds.
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << DescribeStatus(*status);
}

TEST_F(HarnessTest, WithoutATerminalOnlyStandardErrorIsLeft) {
  const DetachedRun run = RunWithoutTerminal(kStub, seconds(10));
  EXPECT_TRUE(ExitedWith(run.status, 1));
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("stub: cannot open /dev/tty")) << run.err;
}

}  // namespace
}  // namespace quorrin::e2e
