// How the terminal device blocks: until the terminal or the signal pipe has
// something to read, or an absolute deadline on CLOCK_MONOTONIC passes. The
// build compiles one implementation (CMakeLists.txt here): a timerfd armed
// at the deadline (timerfd_deadline_wait.cpp) or pselect() timeouts worked
// out from the deadline (select_deadline_wait.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/key.hpp"

namespace quorrin {

class DeadlineWait {
 public:
  struct Woken {
    // The terminal reports a hang-up or an error with nothing to read.
    bool hung_up = false;
    // The deadline has passed.
    bool deadline = false;
    // When Block() returns false: the call that failed.
    const char* failed_call = nullptr;
  };

  virtual ~DeadlineWait() = default;

  // Blocks until `terminal_fd` or `signal_fd` is readable or `deadline`
  // (CLOCK_MONOTONIC, µs) passes; without a deadline, until one is
  // readable. An interrupting signal returns with nothing in `woken` set.
  // False, with errno set and the call named in `woken`, when waiting
  // itself failed.
  virtual bool Block(int terminal_fd, int signal_fd, std::optional<Micros> deadline,
                     Woken& woken) = 0;
};

// The build's implementation; nullptr with a message in `error` when it
// cannot be set up.
std::unique_ptr<DeadlineWait> OpenDeadlineWait(std::string& error);

}  // namespace quorrin
