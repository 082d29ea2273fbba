// Writing to the terminal: all of it, or an early end that says why, and
// never a wait that nothing can end.
#include "console/terminal/write_fully.hpp"
#include "console/terminal/wait/monotonic_clock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quorrin {
namespace {

// A pseudo-terminal, the program's side non-blocking as the device opens it,
// and a pipe for the wake-up.
class WriteFullyTest : public testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(terminal_, 0);
    termios raw{};
    tcgetattr(terminal_, &raw);
    cfmakeraw(&raw);
    tcsetattr(terminal_, TCSANOW, &raw);
    ASSERT_EQ(pipe(wake_), 0);
  }
  void TearDown() override {
    for (int fd : {master_, terminal_, wake_[0], wake_[1]}) {
      if (fd >= 0) close(fd);
    }
  }

  std::string ReadMaster() {
    std::string got;
    char buffer[256];
    pollfd in{master_, POLLIN, 0};
    while (poll(&in, 1, 100) == 1) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  int master_ = -1;
  int terminal_ = -1;
  int wake_[2] = {-1, -1};
};

using Outcome = WriteResult::Outcome;

TEST_F(WriteFullyTest, WritesAll) {
  std::string_view bytes = "\x1b[?1h\x1b=hello";
  EXPECT_EQ(WriteFully(terminal_, bytes, wake_[0]).outcome, Outcome::Written);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(ReadMaster(), "\x1b[?1h\x1b=hello");
}

// The terminal takes nothing (its output suspended, as a stalled connection
// stops reading): the write ends for the wake-up or at the deadline, with
// the bytes left as they were.
TEST_F(WriteFullyTest, ABlockedWriteEndsForTheWakeUpOrTheDeadline) {
  ASSERT_EQ(tcflow(terminal_, TCOOFF), 0);
  std::string_view bytes = "redraw";
  ASSERT_EQ(write(wake_[1], "", 1), 1);
  EXPECT_EQ(WriteFully(terminal_, bytes, wake_[0]).outcome, Outcome::Woken);
  EXPECT_EQ(bytes, "redraw");

  char byte = 0;
  ASSERT_EQ(read(wake_[0], &byte, 1), 1);
  EXPECT_EQ(WriteFully(terminal_, bytes, wake_[0], MonotonicMicros() + 20'000).outcome,
            Outcome::TimedOut);
  EXPECT_EQ(WriteFully(terminal_, bytes, -1, MonotonicMicros() - 1).outcome, Outcome::TimedOut)
      << "a deadline already past";
  EXPECT_EQ(bytes, "redraw");

  ASSERT_EQ(tcflow(terminal_, TCOON), 0);
  EXPECT_EQ(WriteFully(terminal_, bytes, wake_[0]).outcome, Outcome::Written);
  EXPECT_EQ(ReadMaster(), "redraw");
}

TEST_F(WriteFullyTest, AClosedWindowIsAHangUp) {
  close(master_);
  master_ = -1;
  std::string_view bytes = "x";
  EXPECT_EQ(WriteFully(terminal_, bytes, wake_[0]).outcome, Outcome::HungUp);
}

TEST_F(WriteFullyTest, OtherErrorsNameTheCall) {
  const int closed = dup(terminal_);
  close(closed);
  std::string_view bytes = "x";
  const WriteResult result = WriteFully(closed, bytes, wake_[0]);
  EXPECT_EQ(result.outcome, Outcome::Failed);
  EXPECT_STREQ(result.call, "write");
  EXPECT_EQ(result.error, EBADF);
}

}  // namespace
}  // namespace quorrin
