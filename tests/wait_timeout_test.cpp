#include "console/terminal/wait/wait_timeout.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorrin {
namespace {

constexpr std::int64_t Us = 1000;
constexpr std::int64_t Ms = 1000 * Us;
constexpr std::int64_t Second = 1000 * Ms;

TEST(NextWaitNanos, ShortRemaindersAreWaitedWholeRoundedUpToMicroseconds) {
  const struct {
    std::int64_t remaining;
    std::int64_t wait;
  } cases[] = {
      {1, 1 * Us},  // never zero: a zero timeout returns at once
      {999, 1 * Us},
      {1 * Us, 1 * Us},
      {1 * Us + 1, 2 * Us},
      {1500 * Us + 1, 1501 * Us},
      {FinalStretchNanos, FinalStretchNanos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextWaitNanos(c.remaining), c.wait) << c.remaining << " ns left";
  }
}

TEST(NextWaitNanos, LongRemaindersAimShortEnoughToWakeBeforeTheDeadlineWhenLate) {
  // Late by the most this system allows by default, a wait still ends
  // before the deadline, and it takes all but a small share of what is left.
  for (std::int64_t remaining :
       {FinalStretchNanos + 1, 3 * Ms, 100 * Ms + 7, 1 * Second, 7 * Second, 65535 * Ms}) {
    const std::int64_t wait = NextWaitNanos(remaining);
    EXPECT_EQ(wait % Us, 0) << remaining;
    EXPECT_LT(wait + wait * LatestPerMille / 1000, remaining) << remaining;
    EXPECT_GE(wait, remaining - remaining / AimShortDivisor) << remaining;
  }
}

// Waits for `pause` on a clock whose every wait ends `late_permille` late;
// the number of waits it takes to reach the deadline.
int WaitsToReach(std::int64_t pause, std::int64_t late_permille) {
  std::int64_t now = 0;
  int waits = 0;
  while (now < pause && waits < 1000) {
    const std::int64_t wait = NextWaitNanos(pause - now);
    now += wait + wait * late_permille / 1000;
    ++waits;
  }
  return waits;
}

TEST(NextWaitNanos, APauseTakesAHandfulOfWaitsNeverASpin) {
  for (std::int64_t late_permille : {0, 1, 5, 50}) {
    for (std::int64_t pause : {1 * Us, 1 * Ms, 100 * Ms, 1 * Second, 7 * Second, 65535 * Ms}) {
      EXPECT_LE(WaitsToReach(pause, late_permille), 5)
          << pause << " ns, late by " << late_permille << " per mille";
    }
  }
}

}  // namespace
}  // namespace quorrin
