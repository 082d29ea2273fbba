/*
 * Turns the time left to a deadline into one timeout, in nanoseconds or in poll()'s milliseconds.
 */
#include "console/wait/wait_timeout.hpp"

#include <climits>

namespace quorrin {
namespace {

std::int64_t RoundUp(std::int64_t value, std::int64_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

std::int64_t NextWaitNanos(std::int64_t remaining_nanos) {
  // One second left gives 937.5 ms.
  const std::int64_t wait = remaining_nanos <= FinalStretchNanos
                                ? remaining_nanos
                                : remaining_nanos - remaining_nanos / 16;
  return RoundUp(wait, 1000);
}

int PollTimeoutMillis(std::int64_t wait_nanos) {
  const std::int64_t millis = RoundUp(wait_nanos, 1'000'000) / 1'000'000;
  // An int holds about 24.8 days of milliseconds; a longer wait is cut to that.
  return millis > INT_MAX ? INT_MAX : static_cast<int>(millis);
}

}  // namespace quorrin
