#include "console/terminal/write_fully.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>

#include "console/terminal/hang_up.hpp"
#include "console/wait/monotonic_clock.hpp"

namespace quorrin {

WriteResult WriteFully(int fd, std::string_view& bytes, int wake_fd,
                       std::optional<Micros> deadline) {
  using Outcome = WriteResult::Outcome;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) {
      const int error = n == 0 ? EIO : errno;
      if (IsHangUpError(error)) return {Outcome::HungUp};
      return {Outcome::Failed, "write", error};
    }
    int timeout = -1;
    if (deadline) {
      const Micros left = *deadline - MonotonicMicros();
      if (left <= 0) return {Outcome::TimedOut};
      // Rounded up: poll's timeout is in milliseconds.
      timeout = left / 1000 >= INT_MAX ? INT_MAX : static_cast<int>((left + 999) / 1000);
    }
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    const int ready = poll(fds, wake_fd >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return {Outcome::Failed, "poll", errno};
    if (wake_fd >= 0 && (fds[1].revents & POLLIN) != 0) return {Outcome::Woken};
    if ((fds[0].revents & POLLOUT) == 0 && (fds[0].revents & (POLLHUP | POLLERR)) != 0) {
      return {Outcome::HungUp};
    }
    if ((fds[0].revents & POLLNVAL) != 0) return {Outcome::Failed, "poll", EBADF};
  }
  return {Outcome::Written};
}

}  // namespace quorrin
