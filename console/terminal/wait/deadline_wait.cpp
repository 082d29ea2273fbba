/*
 * Waits in a loop around pselect(), each pass taking its timeout afresh from the monotonic clock.
 * Only the clock check at the top reports the deadline; a timeout by itself just starts another
 * pass.
 */
#include "console/terminal/wait/deadline_wait.hpp"

#include <sys/select.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "console/terminal/wait/wait_timeout.hpp"

namespace quorrin {
namespace {

std::int64_t NowNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

bool BlockUntil(int terminal_fd, Readiness readiness, int signal_fd, std::optional<Micros> deadline,
                Woken& woken) {
  // FD_SET on a descriptor of FD_SETSIZE or more would write outside the set. A signal_fd of -1
  // passes and is left out below.
  if (terminal_fd < 0 || terminal_fd >= FD_SETSIZE || signal_fd >= FD_SETSIZE) {
    errno = EBADF;
    return false;
  }
  while (true) {
    timespec timeout{};
    if (deadline) {
      const std::int64_t remaining = *deadline * 1000 - NowNanos();
      if (remaining <= 0) {
        woken.deadline = true;
        return true;
      }
      const std::int64_t wait = NextWaitNanos(remaining);
      // tv_nsec must stay below a second: a wait of 1,984,375,000 ns becomes 1 s and 984,375,000
      // ns.
      timeout.tv_sec = static_cast<time_t>(wait / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(wait % 1'000'000'000);
    }
    fd_set readable;
    fd_set writable;
    // pselect() overwrites both sets with its results, so every pass fills them anew.
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(terminal_fd, readiness == Readiness::Read ? &readable : &writable);
    if (signal_fd >= 0) FD_SET(signal_fd, &readable);
    const int ready = pselect(std::max(terminal_fd, signal_fd) + 1, &readable, &writable, nullptr,
                              deadline ? &timeout : nullptr, nullptr);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) continue;  // timed out, at the deadline or short of it
    woken.ready = FD_ISSET(terminal_fd, readiness == Readiness::Read ? &readable : &writable);
    woken.signal = signal_fd >= 0 && FD_ISSET(signal_fd, &readable);
    return true;
  }
}

void AskForPreciseWakeUps() {
#if defined(__linux__)
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace quorrin
