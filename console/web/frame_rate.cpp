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
// The period the kept frames give may stray this far from the estimate
// before it is taken again; a frame's jitter moves it far less.
constexpr double DriftShare = 0.01;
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
  return static_cast<std::size_t>(std::count_if(
      intervals.begin(), intervals.end(), [period](const auto& i) { return Fits(i.ms, period); }));
}

// The period of the grid nearest to the frames, starting from `period`:
// the frames of each run, numbered by the periods between them, lie on a
// line whose slope is the period (least squares, each run its own start).
template <typename Intervals>
double Regressed(const Intervals& intervals, double period) {
  for (int pass = 0; pass < 2; ++pass) {
    double sxy = 0, sxx = 0;
    std::vector<double> n, t;  // the run's points
    const auto end_run = [&] {
      if (n.size() > 1) {
        double mn = 0, mt = 0;
        for (std::size_t j = 0; j < n.size(); ++j) mn += n[j], mt += t[j];
        mn /= static_cast<double>(n.size());
        mt /= static_cast<double>(n.size());
        for (std::size_t j = 0; j < n.size(); ++j) {
          sxy += (n[j] - mn) * (t[j] - mt);
          sxx += (n[j] - mn) * (n[j] - mn);
        }
      }
      n.assign(1, 0);
      t.assign(1, 0);
    };
    int run = -1;
    for (const auto& i : intervals) {
      const double k = PeriodsIn(i.ms, period);
      // A new run, or a stall too long to count periods in, starts a line
      // of its own.
      if (i.run != run || k == 0) end_run();
      run = i.run;
      if (k == 0) continue;
      n.push_back(n.back() + k);
      t.push_back(t.back() + i.ms);
    }
    end_run();
    if (sxx == 0) return period;
    period = sxy / sxx;
  }
  return period;
}

}  // namespace

void FrameRateEstimate::OnFrame(double time_ms, bool follows) {
  const double interval = time_ms - last_;
  const bool counts = follows && last_ >= 0 && interval > 0;
  last_ = time_ms;
  if (!counts) {
    ++run_;
    return;
  }
  intervals_.push_back({interval, run_});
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

// The period from the latest intervals. The one before still holds if
// they fit it (a busy spell that made them disagree for a while has
// passed, and frames dropped since do not halve the rate); otherwise the
// shortest common interval (a low quantile, as dropped frames only
// lengthen intervals) refined by the grid that fits the frames. Nothing
// changes unless three quarters of the intervals fit the new period, or
// `anyway`.
void FrameRateEstimate::Estimate(bool anyway) {
  const std::vector<Interval> latest(intervals_.end() - EstimateFrom, intervals_.end());
  const auto most = [&](double period) { return 4 * Fitting(latest, period) >= 3 * latest.size(); };
  if (period_ > 0 && most(period_) &&
      std::abs(Regressed(latest, period_) - period_) <= DriftShare * period_) {
    measuring_ = false;
    return;
  }
  std::vector<double> sorted;
  for (const Interval& i : latest) sorted.push_back(i.ms);
  std::sort(sorted.begin(), sorted.end());
  const double period = Regressed(latest, sorted[sorted.size() / 4]);
  if (!(period > 0) || (!most(period) && !anyway)) return;
  period_ = period;
  rate_ = Snapped(1000.0 / period_);
  measuring_ = false;
}

// The kept intervals disagree with the period when the latest few or a
// quarter of them do not fit it, or when the grid that fits them has
// drifted from it (a rate a few percent off fits each interval alone).
bool FrameRateEstimate::Disagrees() const {
  if (intervals_.size() >= LatestMisfits &&
      std::none_of(intervals_.end() - LatestMisfits, intervals_.end(),
                   [this](const Interval& i) { return Fits(i.ms, period_); })) {
    return true;
  }
  if (intervals_.size() < EstimateFrom / 2) return false;
  if (4 * (intervals_.size() - Fitting(intervals_, period_)) > intervals_.size()) return true;
  return std::abs(Regressed(intervals_, period_) - period_) > DriftShare * period_;
}

}  // namespace quorrin
