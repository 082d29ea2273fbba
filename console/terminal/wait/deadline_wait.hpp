// How the terminal device blocks, for reading and for writing alike: until
// the terminal is ready, the signal pipe has something to read, or an
// absolute deadline on CLOCK_MONOTONIC passes. It is pselect(), the one call
// every Unix has that takes a timeout finer than a millisecond, with
// timeouts worked out from the deadline (wait_timeout.hpp) and worked out
// again after every wake-up, so an early one only waits again.
#pragma once

#include <optional>

#include "console/micros.hpp"

namespace quorrin {

struct Woken {
  bool ready = false;     // the terminal can be read (or written)
  bool signal = false;    // the signal pipe can be read
  bool deadline = false;  // the deadline has passed
};

enum class Readiness : unsigned char { Read, Write };

// Blocks until `terminal_fd` is ready for `readiness`, `signal_fd` (unless
// -1) is readable or `deadline` (CLOCK_MONOTONIC, µs) passes; without a
// deadline, until a descriptor is ready. An interrupting signal returns
// with nothing in `woken` set. False, with errno set, when waiting itself
// failed (EBADF for a descriptor select() cannot name).
bool BlockUntil(int terminal_fd, Readiness readiness, int signal_fd, std::optional<Micros> deadline,
                Woken& woken);

// Asks the system to end waits as close to their timeouts as it can (on
// Linux a timer slack of 1 ns instead of 50 µs): pauses are what the player
// sees.
void AskForPreciseWakeUps();

}  // namespace quorrin
