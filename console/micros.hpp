// The console's time: monotonic microseconds.
#pragma once

#include <cstdint>

namespace quorrin {

// Monotonic time in microseconds.
using Micros = std::int64_t;

}  // namespace quorrin
