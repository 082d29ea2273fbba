/*
 * Packs a time of day into 32 bits: 13:45:30.25 becomes 0x1E190D2D, and equal times give equal
 * seeds.
 */
#include "console/generator.hpp"

namespace quorrin {

std::uint32_t Generator::SeedFromTime(const TimeOfDay& time) {
  const auto high = static_cast<std::uint32_t>(time.seconds * 256 + time.hundredths) & 0xFFFF;
  const auto low = static_cast<std::uint32_t>(time.hours * 256 + time.minutes) & 0xFFFF;
  return (high << 16) | low;
}

}  // namespace quorrin
