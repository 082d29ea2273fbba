#include "console/web/frame_rate.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorrin {
namespace {

// Intervals kept for checking; an estimate is taken from the latest
// `EstimateFrom` of them.
constexpr std::size_t Kept = 32;
constexpr std::size_t EstimateFrom = 16;
// An interval fits a period when it lies this near a whole number of them.
constexpr double FitShare = 0.2;
// This many intervals in a row that do not fit are a new period.
constexpr std::size_t LatestMisfits = 4;
// Intervals of more periods than this (a page in the background, a long
// stall) say nothing of the period.
constexpr double MostPeriods = 8;
// The mean period the kept intervals give may stray this far from the
// estimate before it is taken again; a frame's jitter moves it far less,
// as the intervals of a run add up to the run's length.
constexpr double DriftShare = 0.015;
// A common refresh rate within this share of the measured one is taken.
constexpr double SnapShare = 0.03;
constexpr double CommonRates[] = {24, 30, 48, 50, 60, 72, 75, 85, 90, 100, 120, 144, 165, 180, 240};

// The whole number of `period`s nearest to `interval`, 0 when it is too
// long to tell.
double PeriodsIn(double interval, double period) {
  const double k = std::round(interval / period);
  return k > MostPeriods ? 0 : std::max(k, 1.0);
}

bool Fits(double interval, double period) {
  const double k = PeriodsIn(interval, period);
  return k > 0 && std::abs(interval - k * period) <= FitShare * period;
}

double Snapped(double rate) {
  for (const double common : CommonRates) {
    if (std::abs(rate - common) <= SnapShare * common) return common;
  }
  return rate;
}

}  // namespace

void FrameRateEstimate::OnFrame(double time_ms, bool follows) {
  const double interval = time_ms - last_;
  const bool counts = follows && last_ >= 0 && interval > 0;
  last_ = time_ms;
  if (!counts) return;
  intervals_.push_back(interval);
  if (intervals_.size() > Kept) intervals_.pop_front();
  if (!measuring_) {
    // The intervals before the disagreement belong to the period before.
    if (Disagrees()) {
      measuring_ = true;
      intervals_.clear();
    }
    return;
  }
  // A first estimate is taken at the latest once the kept intervals are
  // full, however irregular, so that the page can start.
  if (intervals_.size() >= EstimateFrom) Estimate(period_ == 0 && intervals_.size() == Kept);
}

void FrameRateEstimate::DisplayChanged() {
  intervals_.clear();
  last_ = -1;
  measuring_ = true;  // the rate stays until the next estimate
}

// The period the intervals give that fit `period`, refined twice; 0 when
// fewer than three quarters of them fit, unless `anyway`.
double Refined(const std::vector<double>& intervals, double period, bool anyway) {
  std::size_t fitting = 0;
  for (int pass = 0; pass < 2; ++pass) {
    double time = 0, periods = 0;
    fitting = 0;
    for (const double interval : intervals) {
      if (!Fits(interval, period)) continue;
      time += interval;
      periods += PeriodsIn(interval, period);
      ++fitting;
    }
    if (fitting == 0) return 0;
    period = time / periods;
  }
  return 4 * fitting >= 3 * intervals.size() || anyway ? period : 0;
}

// The period from the latest intervals. The one before still holds if
// they fit it (a busy spell that made them disagree for a while has
// passed, and frames dropped since do not halve the rate); otherwise the
// shortest common interval (a low quantile, as dropped frames only
// lengthen intervals) refined by the intervals that fit it. Nothing
// changes unless most of them fit, or `anyway`.
void FrameRateEstimate::Estimate(bool anyway) {
  const std::vector<double> latest(intervals_.end() - EstimateFrom, intervals_.end());
  if (period_ > 0) {
    const double before = Refined(latest, period_, false);
    if (before > 0 && std::abs(before - period_) <= DriftShare * period_) {
      measuring_ = false;
      return;
    }
  }
  std::vector<double> sorted = latest;
  std::sort(sorted.begin(), sorted.end());
  const double period = Refined(latest, sorted[sorted.size() / 4], anyway);
  if (period == 0) return;
  period_ = period;
  rate_ = Snapped(1000.0 / period_);
  measuring_ = false;
}

// The kept intervals disagree with the period when the latest few or a
// quarter of them do not fit it, or when together they give a period that
// has drifted from it (a rate a few percent off fits each interval alone).
bool FrameRateEstimate::Disagrees() const {
  if (intervals_.size() >= LatestMisfits &&
      std::none_of(intervals_.end() - LatestMisfits, intervals_.end(),
                   [this](double interval) { return Fits(interval, period_); })) {
    return true;
  }
  if (intervals_.size() < EstimateFrom / 2) return false;
  double time = 0, periods = 0;
  std::size_t misfits = 0, counted = 0;
  for (const double interval : intervals_) {
    const double k = PeriodsIn(interval, period_);
    if (k == 0) continue;
    ++counted;
    if (!Fits(interval, period_)) {
      ++misfits;
      continue;
    }
    time += interval;
    periods += k;
  }
  if (4 * misfits > counted) return true;
  return periods > 0 && std::abs(time / periods - period_) > DriftShare * period_;
}

}  // namespace quorrin
