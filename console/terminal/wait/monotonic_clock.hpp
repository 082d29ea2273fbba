// The clock every deadline is measured on: CLOCK_MONOTONIC, in µs, which a
// change of the wall clock does not move.
#pragma once

#include <ctime>

#include "console/micros.hpp"

namespace quorrin {

inline Micros MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Micros{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace quorrin
