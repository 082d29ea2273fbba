/*
 * Checks how FramesFor turns microseconds and a rate in hertz into whole frames.
 */
#include "console/web/frame_count.hpp"

#include <gtest/gtest.h>

namespace quorrin {
namespace {

TEST(FrameCount, EachPaceGetsOneCountAtTheCommonRatesAndHalfwayRoundsUp) {
  struct Case {
    int ms;
    double rate;
    std::int64_t frames;
  };
  // 100 ms at 85 Hz is 8.5 frames and gives 9, where rounding to even would give 8; 8 ms at 60 Hz
  // is 0.48 and gives 0.
  const Case cases[] = {
      {100, 50, 5},    {100, 60, 6},   {100, 75, 8},   {100, 85, 9},   {100, 120, 12},
      {100, 144, 14},  {500, 75, 38},  {500, 85, 43},  {500, 144, 72}, {7000, 60, 420},
      {7000, 75, 525}, {1000, 85, 85}, {200, 144, 29}, {8, 60, 0},     {9, 60, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ms << " ms at " << c.rate << " Hz");
    EXPECT_EQ(FramesFor(Micros{c.ms} * 1000, c.rate), c.frames);
  }
}

}  // namespace
}  // namespace quorrin
