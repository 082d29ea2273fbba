#include "console/web/frame_rate.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorrin {
namespace {

// Intervals kept for checking; an estimate is taken from the latest
// `EstimateFrom` of them.
constexpr std::size_t Kept = 48;
constexpr std::size_t EstimateFrom = 24;
// An interval fits a period when it lies this near a whole number of them.
constexpr double FitShare = 0.2;
// This many intervals in a row that do not fit are a new period.
constexpr std::size_t LatestMisfits = 4;
// Intervals of more periods than this (a page in the background, a long
// stall) say nothing of the period.
constexpr double MostPeriods = 8;
// The period the kept intervals give may stray this far from the estimate
// before it is checked again; a fresh measurement within `HoldShare` of
// it keeps it (the fresh one has fewer intervals, so it strays more).
constexpr double DriftShare = 0.005;
constexpr double HoldShare = 0.01;
// A common refresh rate within this share of the measured one is taken;
// a display whose frames come further from one (a timer-driven one, as
// WebKit's 16.3 ms under Xvfb) is counted at the rate its frames come.
constexpr double SnapShare = 0.01;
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

template <typename Intervals>
std::size_t Fitting(const Intervals& intervals, double period) {
  return static_cast<std::size_t>(std::count_if(intervals.begin(), intervals.end(),
                                                [period](double i) { return Fits(i, period); }));
}

// The period the intervals that fit `period` give: their time over the
// periods they span, taken again with each result until it settles (the
// fixed point lies in the middle of the intervals' jitter). The intervals
// that do not fit (a frame run late, and the short one after it; WebKit
// starts its frames' timer anew after a busy frame) are left out.
template <typename Intervals>
double Refined(const Intervals& intervals, double period) {
  for (int pass = 0; pass < 8; ++pass) {
    double time = 0, periods = 0;
    for (const double interval : intervals) {
      if (!Fits(interval, period)) continue;
      time += interval;
      periods += PeriodsIn(interval, period);
    }
    if (periods == 0) return period;
    const double next = time / periods;
    const bool settled = std::abs(next - period) < 1e-4 * period;
    period = next;
    if (settled) break;
  }
  return period;
}

bool Near(double a, double b, double share) {
  return std::abs(a - b) <= share * b;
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
    // A fresh measurement: the intervals before the disagreement may
    // belong to the period before.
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

// The period from the latest intervals. The one before holds if half of
// them still fit it and they give nearly the same (a busy spell that made
// them disagree has passed; frames dropped since do not halve the rate).
// Otherwise the shortest common interval (a low quantile, as dropped
// frames only lengthen intervals), refined by the intervals that fit it,
// once half of them do (or `anyway`).
void FrameRateEstimate::Estimate(bool anyway) {
  const std::vector<double> latest(intervals_.end() - EstimateFrom, intervals_.end());
  const auto most = [&](double period) { return 2 * Fitting(latest, period) >= latest.size(); };
  if (period_ > 0 && most(period_) && Near(Refined(latest, period_), period_, HoldShare)) {
    measuring_ = false;
    return;
  }
  std::vector<double> sorted = latest;
  std::sort(sorted.begin(), sorted.end());
  const double period = Refined(latest, sorted[sorted.size() / 4]);
  if (!most(period) && !anyway) return;
  period_ = period;
  rate_ = Snapped(1000.0 / period_);
  measuring_ = false;
}

// The kept intervals disagree with the period when the latest few or half
// of them do not fit it, or when those that fit give a period that has
// drifted from it (a rate a few percent off fits each interval alone).
bool FrameRateEstimate::Disagrees() const {
  if (intervals_.size() >= LatestMisfits &&
      std::none_of(intervals_.end() - LatestMisfits, intervals_.end(),
                   [this](double i) { return Fits(i, period_); })) {
    return true;
  }
  if (intervals_.size() < EstimateFrom / 2) return false;
  if (2 * Fitting(intervals_, period_) < intervals_.size()) return true;
  return !Near(Refined(intervals_, period_), period_, DriftShare);
}

}  // namespace quorrin
