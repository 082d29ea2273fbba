// The display's frame rate, estimated from the frames a page runs and kept
// in check against them for as long as they come.
#pragma once

#include <cstddef>
#include <deque>

namespace quorrin {

// Frame times lie on the display's grid: each interval between a frame and
// the one it asked for is a whole number of periods, one unless frames
// were dropped, give or take the browser's jitter. The estimate is the
// period that makes them so: the time of the intervals that fit it over
// the periods they span (so that a timer-driven display's 11 and 12 ms
// intervals give its 85 Hz, and frames run late are left out). Every
// later interval is checked against it; when the intervals stop fitting
// (a new display, or a first estimate taken while the browser was busy)
// the period is measured again from the latest ones, and a new one taken
// only where it fits them better. The nominal rate is the measured one,
// snapped to a common refresh rate when close to one.
class FrameRateEstimate {
 public:
  // A frame ran at `time_ms`; `follows` when the frame before it asked for
  // it, so that their interval is the display's.
  void OnFrame(double time_ms, bool follows);
  // The display may have changed: estimate again from the next frames,
  // keeping the old rate until then.
  void DisplayChanged();

  // The nominal rate in frames a second; 0 until the first estimate.
  double Rate() const { return rate_; }
  // The measured period in ms, against which frames are checked; 0 until
  // the first estimate.
  double Period() const { return period_; }

 private:
  void Estimate(bool anyway);
  bool Disagrees() const;

  std::deque<double> intervals_;  // the latest, oldest first
  double last_ = -1;              // the last frame's time, if any
  bool measuring_ = true;         // taking an estimate, not checking one
  double period_ = 0;
  double rate_ = 0;
};

}  // namespace quorrin
