// Writing all of a buffer to the terminal, which is non-blocking: a full
// output queue is waited out in the device's one wait, never spun on, and it can be
// cut short by a wake-up descriptor (the signals) or a deadline.
#pragma once

#include <optional>
#include <string_view>

#include "console/micros.hpp"

namespace quorrin {

struct WriteResult {
  enum class Outcome {
    Written,   // all of it
    Woken,     // `wake_fd` became readable first
    TimedOut,  // the deadline passed first
    HungUp,    // the terminal is gone
    Failed,    // a call failed: `call` with `error`
  };
  Outcome outcome = Outcome::Written;
  const char* call = nullptr;
  int error = 0;
};

// Writes `bytes` to the non-blocking `fd`, removing what was written from
// the front of `bytes`. While the terminal takes nothing it waits, until
// `wake_fd` (unless -1) is readable or `deadline` (CLOCK_MONOTONIC, µs)
// passes.
WriteResult WriteFully(int fd, std::string_view& bytes, int wake_fd = -1,
                       std::optional<Micros> deadline = std::nullopt);

}  // namespace quorrin
