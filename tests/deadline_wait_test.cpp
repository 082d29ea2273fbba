// The terminal device's deadline wait, whichever one the build chose (the
// portable preset's is the pselect() wait): pipes stand in for the
// terminal and the signal pipe.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "console/wait/deadline_wait.hpp"
#include "console/wait/monotonic_clock.hpp"

namespace quorrin {
namespace {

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
  void Put() const { ASSERT_EQ(::write(write, "k", 1), 1); }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

class DeadlineWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    wait_ = OpenDeadlineWait(error);
    ASSERT_NE(wait_, nullptr) << error;
  }

  // Blocks as the device does: again after an interruption.
  DeadlineWait::Woken Block(std::optional<Micros> deadline) {
    return Block(terminal_.read, deadline);
  }
  DeadlineWait::Woken Block(int terminal_fd, std::optional<Micros> deadline) {
    while (true) {
      DeadlineWait::Woken woken;
      EXPECT_TRUE(wait_->Block(terminal_fd, signals_.read, deadline, woken));
      if (woken.deadline || woken.hung_up || Readable(terminal_fd) || Readable(signals_.read)) {
        return woken;
      }
    }
  }

  static bool Readable(int fd) {
    pollfd check{fd, POLLIN, 0};
    return poll(&check, 1, 0) > 0;
  }

  std::unique_ptr<DeadlineWait> wait_;
  Pipe terminal_;
  Pipe signals_;
};

TEST_F(DeadlineWaitTest, EndsAtTheDeadlineNeverBefore) {
  for (Micros length : {1, 999, 1000, 20'000, 150'000}) {
    const Micros deadline = MonotonicMicros() + length;
    const DeadlineWait::Woken woken = Block(deadline);
    EXPECT_TRUE(woken.deadline) << length;
    EXPECT_FALSE(woken.hung_up) << length;
    EXPECT_GE(MonotonicMicros(), deadline) << length << " µs";
  }
}

TEST_F(DeadlineWaitTest, ADeadlineAlreadyPastEndsAtOnce) {
  EXPECT_TRUE(Block(MonotonicMicros() - 1'000'000).deadline);
}

TEST_F(DeadlineWaitTest, EndsForABytePendingOrArrivingOnEitherPipe) {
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
      for (const std::optional<Micros> deadline : {std::optional<Micros>{}, std::optional(far)}) {
        const DeadlineWait::Woken woken = Block(deadline);
        EXPECT_FALSE(woken.deadline);
        EXPECT_FALSE(woken.hung_up);
      }
      if (writer.joinable()) writer.join();
      char byte = 0;
      ASSERT_EQ(read(pipe.read, &byte, 1), 1);
    }
  }
}

TEST_F(DeadlineWaitTest, ReportsATerminalThatHungUpWithNothingToRead) {
  terminal_.CloseWrite();
  const DeadlineWait::Woken woken = Block(MonotonicMicros() + 3'600'000'000);
  EXPECT_TRUE(woken.hung_up);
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
  DeadlineWait::Woken woken;
  EXPECT_TRUE(
      wait_->Block(terminal_.read, signals_.read, MonotonicMicros() + 3'600'000'000, woken));
  EXPECT_FALSE(woken.deadline);
  EXPECT_FALSE(woken.hung_up);
  done = true;
  sender.join();
  sigaction(SIGUSR1, &previous, nullptr);
}

TEST_F(DeadlineWaitTest, WaitsOnDescriptorsBeyondWhatSelectCanName) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const int high = FD_SETSIZE + 10;
  if (limit.rlim_cur <= static_cast<rlim_t>(high)) {
    if (limit.rlim_max <= static_cast<rlim_t>(high)) GTEST_SKIP() << "descriptor limit too low";
    limit.rlim_cur = static_cast<rlim_t>(high) + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  ASSERT_EQ(dup2(terminal_.read, high), high);
  EXPECT_TRUE(Block(high, MonotonicMicros() + 2'000).deadline);
  terminal_.Put();
  EXPECT_FALSE(Block(high, MonotonicMicros() + 3'600'000'000).deadline);
  close(high);
}

}  // namespace
}  // namespace quorrin
