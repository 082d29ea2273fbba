// The PC's pseudo-random generator: a 32-bit linear congruential sequence
// whose high bits are scaled to the range asked for.
#pragma once

#include <cstdint>

#include "console/console_device.hpp"

namespace quorrin {

class Generator {
 public:
  static constexpr std::uint32_t Multiplier = 134775813;  // 08088405h

  // High 16 bits: seconds x 256 + hundredths; low: hours x 256 + minutes.
  static std::uint32_t SeedFromTime(const TimeOfDay& time);

  void Seed(std::uint32_t seed) { seed_ = seed; }

  // Steps the sequence, then scales it to 0..n-1.
  std::uint16_t Below(std::uint16_t n) {
    seed_ = seed_ * Multiplier + 1;
    return static_cast<std::uint16_t>((std::uint64_t{seed_} * n) >> 32);
  }

 private:
  std::uint32_t seed_ = 0;
};

}  // namespace quorrin
