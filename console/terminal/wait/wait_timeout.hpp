// How long the terminal device waits at a time to wake at a deadline.
// select() may end a timeout late by a share of its length (Linux: a
// thousandth, five for a niced process; FreeBSD: up to 5 % by default), so a
// single wait for a one-second pause would end about a millisecond late. A
// long wait therefore aims short of the deadline by a share of what is left
// (AimShortDivisor) larger than the system's, and wakes before it; once at
// most FinalStretchNanos are left, one wait goes all the way, and its
// allowance is a few microseconds. The share is kept as small as the system
// allows, so that the early wake-up of a long pause comes near its end, and
// even a pause of a minute takes a handful of waits: no spinning near the
// deadline.
#pragma once

#include <cstdint>

namespace quorrin {

constexpr std::int64_t FinalStretchNanos = 2'000'000;

#if defined(__linux__)
// 7.8 per mille, more than a niced process's 5.
constexpr std::int64_t AimShortDivisor = 128;
constexpr std::int64_t LatestPerMille = 5;
#else
constexpr std::int64_t AimShortDivisor = 16;
constexpr std::int64_t LatestPerMille = 50;
#endif

// The timeout for the next wait with `remaining_nanos` (> 0) left to the
// deadline, in nanoseconds, rounded up to whole microseconds: select()
// counts microseconds on several systems, and a timeout rounded down to
// zero would return at once and wait again for nothing.
std::int64_t NextWaitNanos(std::int64_t remaining_nanos);

}  // namespace quorrin
