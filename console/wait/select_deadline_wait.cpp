// The portable device's wait: pselect() on the terminal and the signal
// pipe with a timeout worked out from the deadline (wait_timeout.hpp), and
// worked out again after every wake-up, so an early one only waits again.
// pselect() takes a timespec, which lets the last wait end within
// microseconds of the deadline; poll() counts whole milliseconds, rounded
// up that is up to a millisecond late, so it serves only for descriptors
// select() cannot name.
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "console/wait/deadline_wait.hpp"
#include "console/wait/wait_timeout.hpp"

namespace quorrin {
namespace {

std::int64_t NowNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// A terminal that is "readable" because it hung up, with no byte to read.
bool HungUp(int fd) {
  pollfd check{fd, POLLIN, 0};
  return poll(&check, 1, 0) > 0 && (check.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
         (check.revents & POLLIN) == 0;
}

// Blocks for at most `wait_nanos` (without one, until a descriptor is
// readable); like select(): the count of ready descriptors, 0 on timeout,
// -1 with errno and the call named in `call`.
int WaitReadable(int terminal_fd, int signal_fd, const std::optional<std::int64_t>& wait_nanos,
                 bool& terminal_ready, const char*& call) {
  if (terminal_fd < FD_SETSIZE && signal_fd < FD_SETSIZE) {
    call = "pselect";
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(terminal_fd, &readable);
    FD_SET(signal_fd, &readable);
    timespec timeout{};
    if (wait_nanos) {
      timeout.tv_sec = static_cast<time_t>(*wait_nanos / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(*wait_nanos % 1'000'000'000);
    }
    const int ready = pselect(std::max(terminal_fd, signal_fd) + 1, &readable, nullptr, nullptr,
                              wait_nanos ? &timeout : nullptr, nullptr);
    if (ready > 0) terminal_ready = FD_ISSET(terminal_fd, &readable);
    return ready;
  }
  call = "poll";
  pollfd fds[2] = {{terminal_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}};
  const int ready = poll(fds, 2, wait_nanos ? PollTimeoutMillis(*wait_nanos) : -1);
  if (ready > 0) terminal_ready = fds[0].revents != 0;
  return ready;
}

class SelectDeadlineWait final : public DeadlineWait {
 public:
  bool Block(int terminal_fd, int signal_fd, std::optional<Micros> deadline,
             Woken& woken) override {
    while (true) {
      std::optional<std::int64_t> wait_nanos;
      if (deadline) {
        const std::int64_t remaining = *deadline * 1000 - NowNanos();
        if (remaining <= 0) {
          woken.deadline = true;
          return true;
        }
        wait_nanos = NextWaitNanos(remaining);
      }
      bool terminal_ready = false;
      const char* call = nullptr;
      const int ready = WaitReadable(terminal_fd, signal_fd, wait_nanos, terminal_ready, call);
      if (ready < 0 && errno == EINTR) return true;
      if (ready < 0) {
        woken.failed_call = call;
        return false;
      }
      if (ready == 0) continue;  // timed out, at the deadline or short of it
      woken.hung_up = terminal_ready && HungUp(terminal_fd);
      return true;
    }
  }
};

}  // namespace

std::unique_ptr<DeadlineWait> OpenDeadlineWait(std::string& /*error*/) {
#if defined(__linux__)
  // Linux lets every wait run late by the timer slack as well, 50 µs
  // unless asked for less.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  return std::make_unique<SelectDeadlineWait>();
}

}  // namespace quorrin
