// How long the portable terminal device waits at a time to wake at a
// deadline. select() and poll() may end a timeout late by a share of its
// length (Linux: a thousandth, five for a niced process; FreeBSD: up to 5 %
// by default), so a single wait for a one-second pause would end about a
// millisecond late. A long wait therefore aims short of the deadline by a
// sixteenth of what is left, more than any of those shares, and wakes
// before it; once at most FinalStretchNanos are left, one wait goes all the
// way, and its allowance is a few microseconds. Each wait takes at least
// 15/16 of what is left, so even a pause of a minute takes five waits: no
// spinning near the deadline.
#pragma once

#include <cstdint>

namespace quorrin {

constexpr std::int64_t FinalStretchNanos = 2'000'000;

// The timeout for the next wait with `remaining_nanos` (> 0) left to the
// deadline, in nanoseconds, rounded up to whole microseconds: select()
// counts microseconds on several systems, and a timeout rounded down to
// zero would return at once and wait again for nothing.
std::int64_t NextWaitNanos(std::int64_t remaining_nanos);

// `wait_nanos` as poll()'s timeout: whole milliseconds, rounded up for the
// same reason.
int PollTimeoutMillis(std::int64_t wait_nanos);

}  // namespace quorrin
