#include "console/web/frame_rate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quorrin {
namespace {

// Frames as a browser runs them: on a display's grid of `period` ms,
// stamped with jitter, some of them dropped, in runs that follow one
// another. The jitter is pseudo-random from a fixed seed, so every run of
// the test feeds the same frames.
class Display {
 public:
  explicit Display(FrameRateEstimate& estimate) : estimate_(estimate) {}

  // `count` frames at `period` ms; every `drop_every`-th one is dropped
  // (0: none), each stamped up to `jitter` ms off its time, rounded to
  // `grain` ms (0: not rounded) as WebKit's and Firefox's clocks are.
  void Run(int count, double period, int drop_every = 0, double jitter = 0, double grain = 0) {
    for (int i = 0; i < count; ++i) {
      time_ += period;
      if (drop_every > 0 && ++drops_ % drop_every == 0) continue;
      double stamp = time_ + jitter * (2 * Random() - 1);
      if (grain > 0) stamp = std::floor(stamp / grain) * grain;
      estimate_.OnFrame(stamp, following_);
      following_ = true;
    }
  }
  // Frames a timer drives: each interval `low` or `high` ms in turn.
  void Alternate(int count, double low, double high) {
    for (int i = 0; i < count; ++i) {
      time_ += i % 2 == 0 ? low : high;
      estimate_.OnFrame(time_, following_);
      following_ = true;
    }
  }
  // The page asks for no frames for a while: the next frame follows none.
  void Pause(double ms) {
    time_ += ms;
    following_ = false;
  }

 private:
  double Random() {
    seed_ = seed_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(seed_ >> 11) / 9007199254740992.0;
  }

  FrameRateEstimate& estimate_;
  double time_ = 1000;
  bool following_ = false;
  int drops_ = 0;
  std::uint64_t seed_ = 29;
};

TEST(FrameRate, NothingIsKnownBeforeEnoughFramesFollowOneAnother) {
  FrameRateEstimate estimate;
  Display display(estimate);
  display.Run(20, 1000.0 / 60);
  display.Pause(500);
  display.Run(5, 1000.0 / 60);
  EXPECT_EQ(estimate.Rate(), 0);  // the pause's interval is not one
  display.Run(2, 1000.0 / 60);
  EXPECT_EQ(estimate.Rate(), 60);
}

TEST(FrameRate, SettlesOnTheDisplaysRateDespiteJitterDropsAndTimerSteps) {
  struct Case {
    const char* what;
    double period;
    int drop_every;
    double jitter;
    double grain;
    double rate;
    double within;  // 0: exactly, a common rate
  };
  const Case cases[] = {
      {"60 Hz, steady", 1000.0 / 60, 0, 0, 0, 60, 0},
      {"59.94 Hz, 1 ms of jitter", 1000.0 / 59.94, 0, 1, 0, 60, 0},
      {"60 Hz, every third frame dropped", 1000.0 / 60, 3, 0.5, 0, 60, 0},
      {"50 Hz, every fourth frame dropped", 20, 4, 1, 0, 50, 0},
      {"144 Hz, 0.5 ms of jitter", 1000.0 / 144, 0, 0.5, 0, 144, 0},
      {"144 Hz, whole ms, every fifth dropped", 1000.0 / 144, 5, 0.3, 1, 144, 0},
      {"120 Hz, every third frame dropped", 1000.0 / 120, 3, 0.5, 0, 120, 0},
      // Timer-driven displays: counted at the rate their frames come.
      {"WebKit under Xvfb: 16.3 ms, whole ms", 16.3, 0, 0.3, 1, 1000 / 16.3, 0.5},
      {"Firefox's 144 Hz timer: 7.1 ms", 7.1, 0, 0.5, 0, 1000 / 7.1, 1},
      {"66 Hz, no common rate", 1000.0 / 66, 3, 0.5, 0, 66, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameRateEstimate estimate;
    Display display(estimate);
    // Runs of a game's pauses: a few frames each, between waits for keys.
    for (int run = 0; run < 20; ++run) {
      display.Run(12, c.period, c.drop_every, c.jitter, c.grain);
      display.Pause(300);
    }
    EXPECT_NEAR(estimate.Rate(), c.rate, c.within);
  }
}

// A timer-driven display alternates two intervals, 11 and 12 ms at 85 Hz,
// which a median would take for a rate of either.
TEST(FrameRate, AlternatingIntervalsGiveTheirMeanRate) {
  FrameRateEstimate estimate;
  Display display(estimate);
  display.Alternate(200, 11, 12.53);
  EXPECT_EQ(estimate.Rate(), 85);
}

// The estimate follows the display: after a change of rate, or a first
// estimate taken from the frames of a busy browser, it comes back to the
// display's rate within 32 frames, and stays there while frames are
// dropped.
TEST(FrameRate, ComesBackToTheDisplaysRateWithinAFewFrames) {
  struct Case {
    const char* what;
    double before;  // period, ms
    double after;
    double rate;
  };
  const Case cases[] = {
      {"60 to 144 Hz", 1000.0 / 60, 1000.0 / 144, 144},
      {"144 to 60 Hz", 1000.0 / 144, 1000.0 / 60, 60},
      {"60 to 75 Hz", 1000.0 / 60, 1000.0 / 75, 75},
      {"75 to 60 Hz", 1000.0 / 75, 1000.0 / 60, 60},
      {"a busy 144 Hz browser's 81 Hz, then 144 Hz", 1000.0 / 81, 1000.0 / 144, 144},
      {"50 to 60 Hz", 20, 1000.0 / 60, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameRateEstimate estimate;
    Display display(estimate);
    display.Run(40, c.before, 0, 0.3);
    ASSERT_NE(estimate.Rate(), c.rate);
    display.Run(32, c.after, 0, 0.3);
    EXPECT_EQ(estimate.Rate(), c.rate);
    display.Run(400, c.after, 3, 0.5);
    EXPECT_EQ(estimate.Rate(), c.rate);
  }
}

// A frame a busy browser runs late shortens the next interval: the two
// together are two periods, so neither moves the estimate; nor do frames
// it drops.
TEST(FrameRate, LateFramesDoNotMoveTheEstimate) {
  FrameRateEstimate estimate;
  Display display(estimate);
  display.Run(30, 1000.0 / 60);
  const double period = estimate.Period();
  ASSERT_GT(period, 0);
  for (int i = 0; i < 50; ++i) {
    display.Alternate(2, 1000.0 / 60 + 6, 1000.0 / 60 - 6);
    display.Run(3, 1000.0 / 60);
  }
  EXPECT_EQ(estimate.Rate(), 60);
  EXPECT_NEAR(estimate.Period(), period, 0.01 * period);
  // Every other frame dropped, for a while: the frames still lie on the
  // display's grid.
  display.Run(200, 1000.0 / 60, 2, 0.5);
  EXPECT_EQ(estimate.Rate(), 60);
  EXPECT_NEAR(estimate.Period(), period, 0.01 * period);
}

// A new screen: the old rate holds until the new one is measured.
TEST(FrameRate, ADisplayChangeKeepsTheRateUntilTheNewOneIsMeasured) {
  FrameRateEstimate estimate;
  Display display(estimate);
  display.Run(30, 1000.0 / 60);
  estimate.DisplayChanged();
  EXPECT_EQ(estimate.Rate(), 60);
  display.Run(20, 1000.0 / 120);
  EXPECT_EQ(estimate.Rate(), 60);
  display.Run(5, 1000.0 / 120);
  EXPECT_EQ(estimate.Rate(), 120);
}

}  // namespace
}  // namespace quorrin
