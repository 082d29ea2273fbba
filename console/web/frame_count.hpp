// How many of the display's frames a pause lasts.
#pragma once

#include <cmath>
#include <cstdint>

#include "console/micros.hpp"

namespace quorrin {

// The frames a pause of `length` lasts at `rate` frames a second: the
// nearest whole number, and the greater where the length lies halfway
// between two. The rate is the display's nominal one, not a measured
// interval, so every pause of one length gets the same count for the whole
// run.
inline std::int64_t FramesFor(Micros length, double rate) {
  return static_cast<std::int64_t>(std::floor(static_cast<double>(length) * rate / 1e6 + 0.5));
}

}  // namespace quorrin
