/*
 * Pins the random generator's seeding, its exact draws for given seeds, and the range of its
 * results.
 */
#include "console/generator.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorrin {
namespace {

// Takes the generator by value, so drawing here does not advance the caller's.
std::vector<int> Draws(Generator g, int count, std::uint16_t n) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(g.Below(n));
  return out;
}

TEST(GeneratorTest, SeedComesFromTheTimeOfDay) {
  // From the high byte down the seed is second, hundredth, hour, minute: 30, 25, 13, 45 are 0x1E,
  // 0x19, 0x0D, 0x2D.
  EXPECT_EQ(Generator::SeedFromTime({13, 45, 30, 25}), 0x1E190D2Du);
  EXPECT_EQ(Generator::SeedFromTime({0, 0, 0, 0}), 0u);
  EXPECT_EQ(Generator::SeedFromTime({23, 59, 59, 99}), 0x3B63173Bu);
}

TEST(GeneratorTest, DrawsMatchTheKnownSequences) {
  Generator g;
  g.Seed(0x1E190D2D);
  EXPECT_EQ(Draws(g, 26, 10), (std::vector<int>{3, 3, 3, 2, 8, 3, 2, 9, 0, 2, 7, 7, 8,
                                                6, 3, 7, 6, 7, 3, 7, 5, 1, 0, 4, 1, 4}));
  EXPECT_EQ(Draws(Generator{}, 5, 10), (std::vector<int>{0, 0, 8, 2, 2}));
}

TEST(GeneratorTest, StaysInRangeForEveryBound) {
  Generator g;
  g.Seed(12345);
  for (const int n : {1, 2, 10, 65535}) {
    for (int i = 0; i < 1000; ++i) EXPECT_LT(g.Below(static_cast<std::uint16_t>(n)), n);
  }
  // A bound of 0 has no value below it; the result is 0.
  EXPECT_EQ(g.Below(0), 0);
}

}  // namespace
}  // namespace quorrin
