// Where there is a timerfd (Linux; FreeBSD since 14 too): the deadline is
// an absolute time on it, polled beside the terminal and the signal pipe.
// poll()'s own timeout may run late by a thousandth of its length, a
// millisecond a second; the timer does not.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "console/wait/deadline_wait.hpp"

namespace quorrin {
namespace {

class TimerfdDeadlineWait final : public DeadlineWait {
 public:
  explicit TimerfdDeadlineWait(int timer_fd) : timer_fd_(timer_fd) {}
  ~TimerfdDeadlineWait() override { close(timer_fd_); }
  TimerfdDeadlineWait(const TimerfdDeadlineWait&) = delete;
  TimerfdDeadlineWait& operator=(const TimerfdDeadlineWait&) = delete;

  bool Block(int terminal_fd, int signal_fd, std::optional<Micros> deadline,
             Woken& woken) override {
    if (deadline) {
      // An absolute time already past makes the timer fire at once.
      itimerspec alarm{};
      alarm.it_value = {static_cast<time_t>(*deadline / 1'000'000),
                        static_cast<long>(*deadline % 1'000'000) * 1000};
      // Unarmed, the wait would never end.
      if (timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &alarm, nullptr) != 0) {
        woken.failed_call = "timerfd_settime";
        return false;
      }
    }
    pollfd fds[3] = {{terminal_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}, {timer_fd_, POLLIN, 0}};
    if (poll(fds, deadline ? 3 : 2, -1) < 0) {
      if (errno == EINTR) return true;
      woken.failed_call = "poll";
      return false;
    }
    woken.hung_up =
        (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0;
    if (deadline && (fds[2].revents & POLLIN) != 0) {
      std::uint64_t expirations = 0;
      [[maybe_unused]] const ssize_t n = read(timer_fd_, &expirations, sizeof expirations);
      woken.deadline = true;
    }
    return true;
  }

 private:
  int timer_fd_;
};

}  // namespace

std::unique_ptr<DeadlineWait> OpenDeadlineWait(std::string& error) {
  const int timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_fd < 0) {
    error = std::string("cannot create a timer: ") + std::strerror(errno);
    return nullptr;
  }
#if defined(__linux__)
  // Wake-ups a few microseconds late instead of up to 50: pauses are what
  // the player sees.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  return std::make_unique<TimerfdDeadlineWait>(timer_fd);
}

}  // namespace quorrin
