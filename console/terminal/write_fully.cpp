#include "console/terminal/write_fully.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "console/terminal/hang_up.hpp"
#include "console/terminal/wait/deadline_wait.hpp"
#include "console/terminal/wait/monotonic_clock.hpp"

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
    // A caller that wakes for signals looks at them first: a write from
    // the background would only raise SIGTTOU again.
    if (n < 0 && errno == EINTR) {
      if (wake_fd >= 0) return {Outcome::Woken};
      // Tried again, but never past the deadline: interruptions need not end.
      if (deadline && MonotonicMicros() >= *deadline) return {Outcome::TimedOut};
      continue;
    }
    if (n == 0 || errno != EAGAIN) {
      const int error = n == 0 ? EIO : errno;
      if (IsHangUpError(error)) return {Outcome::HungUp};
      return {Outcome::Failed, "write", error};
    }
    Woken woken;
    if (!BlockUntil(fd, Readiness::Write, wake_fd, deadline, woken)) {
      return {Outcome::Failed, "pselect", errno};
    }
    if (woken.signal) return {Outcome::Woken};
    if (woken.deadline) return {Outcome::TimedOut};
  }
  return {Outcome::Written};
}

}  // namespace quorrin
