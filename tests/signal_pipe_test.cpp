// The signals as flags and one wake-up: nothing lost, stops and continues
// collapsed, inherited ignores kept, and the end by the signal itself.
#include "console/terminal/signal_pipe.hpp"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

namespace quorrin {
namespace {

bool Readable(int fd) {
  pollfd check{fd, POLLIN, 0};
  return poll(&check, 1, 0) == 1;
}

class SignalPipeTest : public testing::Test {
 protected:
  void TearDown() override { signals_.Uninstall(); }
  SignalPipe signals_;
};

TEST_F(SignalPipeTest, AFloodOfResizesDoesNotHideASigterm) {
  ASSERT_TRUE(signals_.Install());
  // Far more than a pipe holds, were each a byte of its own.
  for (int i = 0; i < 100'000; ++i) raise(SIGWINCH);
  raise(SIGTERM);
  raise(SIGINT);
  ASSERT_TRUE(Readable(signals_.ReadFd()));
  const ArrivedSignals arrived = signals_.Take();
  EXPECT_EQ(arrived.terminating, SIGTERM);
  EXPECT_TRUE(arrived.resized);
  EXPECT_TRUE(arrived.interrupt);
  EXPECT_FALSE(Readable(signals_.ReadFd())) << "a wake-up left for signals already taken";
  EXPECT_FALSE(signals_.Take().Any());
}

TEST_F(SignalPipeTest, StopsAndContinuesCollapseToTheLast) {
  ASSERT_TRUE(signals_.Install());
  struct {
    std::vector<int> sent;
    ArrivedSignals::Job job;
  } const cases[] = {
      {{SIGTSTP, SIGCONT, SIGTSTP, SIGCONT}, ArrivedSignals::Job::Continue},
      {{SIGCONT, SIGTSTP, SIGCONT, SIGTSTP}, ArrivedSignals::Job::Stop},
      {{SIGTSTP}, ArrivedSignals::Job::Stop},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 50; ++i) {
      for (int signal : c.sent) raise(signal);
    }
    EXPECT_EQ(signals_.Take().job, c.job);
  }
}

// A stop of our own, in a child: it stops once, however many Ctrl-Z come
// while it stops, and the continue that ends it asks for nothing more.
TEST_F(SignalPipeTest, AStopOfOurOwnStopsOnce) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own, whose parent is in another group of the session:
    // a group without one (orphaned) has its stops discarded by the kernel.
    setpgid(0, 0);
    if (!signals_.Install()) _exit(100);
    raise(SIGTSTP);  // caught: only the flag
    if (signals_.Take().job != ArrivedSignals::Job::Stop) _exit(101);
    signals_.StopHere();
    if (signals_.Take().Any()) _exit(102);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  kill(child, SIGTSTP);  // a Ctrl-Z while stopped
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  if (WIFSTOPPED(status)) {
    ADD_FAILURE() << "stopped again once continued";
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SignalPipeTest, AnInheritedIgnoreStaysAndOthersAreCaught) {
  signal(SIGUSR1, SIG_IGN);
  ASSERT_TRUE(signals_.Install());
  struct sigaction now {};
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  raise(SIGUSR1);
  EXPECT_FALSE(signals_.Take().Any());
  raise(SIGUSR2);
  EXPECT_EQ(signals_.Take().terminating, SIGUSR2);
  signals_.Uninstall();
  sigaction(SIGUSR2, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "not put back";
  signal(SIGUSR1, SIG_DFL);
}

// DieOf in a child of its own: how its parent sees it end.
struct Death {
  const char* name;
  int signal;
  bool ignored_at_start;  // inherited as ignored
  bool blocked;           // blocked when DieOf is called
  bool by_signal;         // else: exits with 128 + the signal
};

void PrintTo(const Death& death, std::ostream* out) {
  *out << death.name;
}

class DieOfTest : public testing::TestWithParam<Death> {};

TEST_P(DieOfTest, EndsAsTheParentExpects) {
  const Death& death = GetParam();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (death.ignored_at_start) signal(death.signal, SIG_IGN);
    SignalPipe signals;
    if (!signals.Install()) _exit(100);
    if (death.blocked) {
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, death.signal);
      sigprocmask(SIG_BLOCK, &only, nullptr);
    }
    DieOf(death.signal);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (death.by_signal) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == death.signal) << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + death.signal) << status;
  }
}

INSTANTIATE_TEST_SUITE_P(, DieOfTest,
                         testing::Values(Death{"Caught", SIGTERM, false, false, true},
                                         Death{"CaughtAndBlocked", SIGHUP, false, true, true},
                                         Death{"NeverCaught", SIGSYS, false, false, true},
                                         Death{"InheritedIgnore", SIGHUP, true, false, false}),
                         [](const testing::TestParamInfo<Death>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quorrin
