// The terminal device's one wait: pipes stand in for the terminal and the
// signal pipe.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "console/terminal/wait/deadline_wait.hpp"
#include "console/terminal/wait/monotonic_clock.hpp"

namespace quorrin {
namespace {

// Owns both ends; -1 marks a closed one, so a test may close the writing end early without the
// destructor closing that number again.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) close(read);
    CloseWrite();
  }
  // The :: is needed because the member `write` hides the system call.
  void Put() const { ASSERT_EQ(::write(write, "k", 1), 1); }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

class DeadlineWaitTest : public ::testing::Test {
 protected:
  // Blocks as the device does: again after an interruption.
  Woken Block(std::optional<Micros> deadline) { return Block(terminal_.read, deadline); }
  Woken Block(int terminal_fd, std::optional<Micros> deadline) {
    while (true) {
      Woken woken;
      EXPECT_TRUE(BlockUntil(terminal_fd, Readiness::Read, signals_.read, deadline, woken));
      // A successful return with no flag set is an interruption, so it blocks again. The deadline
      // is a point in time, not a length, so repeating does not stretch the wait.
      if (woken.deadline || woken.ready || woken.signal) return woken;
    }
  }

  Pipe terminal_;
  Pipe signals_;
};

TEST_F(DeadlineWaitTest, EndsAtTheDeadlineNeverBefore) {
  // 999 and 1000 lie on either side of a whole millisecond: a wait that rounded down to
  // milliseconds would end early for 999 and fail the check below.
  for (Micros length : {1, 999, 1000, 20'000, 150'000}) {
    const Micros deadline = MonotonicMicros() + length;
    const Woken woken = Block(deadline);
    EXPECT_TRUE(woken.deadline) << length;
    EXPECT_FALSE(woken.ready) << length;
    EXPECT_GE(MonotonicMicros(), deadline) << length << " µs";
  }
}

TEST_F(DeadlineWaitTest, ADeadlineAlreadyPastEndsAtOnce) {
  EXPECT_TRUE(Block(MonotonicMicros() - 1'000'000).deadline);
}

TEST_F(DeadlineWaitTest, EndsForABytePendingOrArrivingOnEitherPipe) {
  // One hour in microseconds, so far off that only the byte can end the wait.
  const Micros far = MonotonicMicros() + 3'600'000'000;
  for (const bool on_terminal : {true, false}) {
    for (const bool arrives_later : {false, true}) {
      const Pipe& pipe = on_terminal ? terminal_ : signals_;
      std::thread writer;
      if (arrives_later) {
        writer = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          pipe.Put();
        });
      } else {
        pipe.Put();
      }
      // Nothing reads the byte between the two rounds. A late byte therefore ends the first wait,
      // which has no deadline, while the second finds it already pending.
      for (const std::optional<Micros> deadline : {std::optional<Micros>{}, std::optional(far)}) {
        const Woken woken = Block(deadline);
        EXPECT_FALSE(woken.deadline);
        EXPECT_EQ(woken.ready, on_terminal);
        EXPECT_EQ(woken.signal, !on_terminal);
      }
      if (writer.joinable()) writer.join();
      char byte = 0;
      // Takes the byte out again, so that the next combination starts with empty pipes.
      ASSERT_EQ(read(pipe.read, &byte, 1), 1);
    }
  }
}

// The read that follows tells the hang-up.
TEST_F(DeadlineWaitTest, ATerminalThatHungUpIsReadyToRead) {
  // With its only writing end closed, the pipe is at end of file, which select reports as
  // readable.
  terminal_.CloseWrite();
  const Woken woken = Block(MonotonicMicros() + 3'600'000'000);
  EXPECT_TRUE(woken.ready);
  EXPECT_FALSE(woken.deadline);
}

TEST_F(DeadlineWaitTest, ASignalInterruptsTheWait) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART, as the device's handlers
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  // Sent again and again, so that one lands while blocked.
  const pthread_t waiter = pthread_self();
  std::atomic<bool> done = false;
  std::thread sender([&] {
    while (!done) {
      pthread_kill(waiter, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  Woken woken;
  // Calls BlockUntil directly, since Block would take the interruption as a reason to wait again.
  // The handler writes nothing to the signal pipe, so the wait has to return with no flag set.
  EXPECT_TRUE(BlockUntil(terminal_.read, Readiness::Read, signals_.read,
                         MonotonicMicros() + 3'600'000'000, woken));
  EXPECT_FALSE(woken.deadline);
  EXPECT_FALSE(woken.ready);
  // The sender loops until this is set, so it comes before the join. The old handler is restored
  // only after the join: a late SIGUSR1 under the default action would end the process.
  done = true;
  sender.join();
  sigaction(SIGUSR1, &previous, nullptr);
}

TEST_F(DeadlineWaitTest, AFullTerminalWaitsUntilItTakesMoreOrTheDeadline) {
  ASSERT_EQ(fcntl(terminal_.write, F_SETFL, fcntl(terminal_.write, F_GETFL) | O_NONBLOCK), 0);
  char block[4096] = {};
  // Fills the pipe until a write fails; without O_NONBLOCK the last write would block here for
  // good.
  while (write(terminal_.write, block, sizeof block) > 0) {
  }
  Woken full;
  ASSERT_TRUE(BlockUntil(terminal_.write, Readiness::Write, signals_.read,
                         MonotonicMicros() + 2'000, full));
  EXPECT_TRUE(full.deadline);
  EXPECT_FALSE(full.ready);
  char drained[4096];
  // Reading up to 4096 bytes makes room in the pipe again.
  ASSERT_GT(read(terminal_.read, drained, sizeof drained), 0);
  Woken taking;
  // With no signal descriptor (-1) and no deadline, only that room can end this wait.
  ASSERT_TRUE(BlockUntil(terminal_.write, Readiness::Write, -1, std::nullopt, taking));
  EXPECT_TRUE(taking.ready);
}

// A descriptor past FD_SETSIZE is refused, not written past the set's end.
TEST_F(DeadlineWaitTest, RefusesDescriptorsBeyondWhatSelectCanName) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const int high = FD_SETSIZE + 10;
  // Descriptor numbers must stay below the soft limit: with FD_SETSIZE 1024, `high` is 1034 and
  // the limit has to be at least 1035. It can be raised only as far as the hard limit allows.
  if (limit.rlim_cur <= static_cast<rlim_t>(high)) {
    if (limit.rlim_max <= static_cast<rlim_t>(high)) GTEST_SKIP() << "descriptor limit too low";
    limit.rlim_cur = static_cast<rlim_t>(high) + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  ASSERT_EQ(dup2(terminal_.read, high), high);
  Woken woken;
  // Cleared first, so that EBADF below comes from this call and not from an earlier one.
  errno = 0;
  EXPECT_FALSE(BlockUntil(high, Readiness::Read, signals_.read, MonotonicMicros() + 2'000, woken));
  EXPECT_EQ(errno, EBADF);
  // The duplicate is closed here because the fixture's pipe closes only its own descriptors.
  close(high);
}

}  // namespace
}  // namespace quorrin
