/*
 * Works out one timeout from the time left, stopping short while that is long.
 */
#include "console/terminal/wait/wait_timeout.hpp"

namespace quorrin {

std::int64_t NextWaitNanos(std::int64_t remaining_nanos) {
  const std::int64_t wait = remaining_nanos <= FinalStretchNanos
                                ? remaining_nanos
                                : remaining_nanos - remaining_nanos / AimShortDivisor;
  constexpr std::int64_t Micro = 1000;
  // 1 ns becomes 1,000; 2,000 stays 2,000.
  return (wait + Micro - 1) / Micro * Micro;
}

}  // namespace quorrin
