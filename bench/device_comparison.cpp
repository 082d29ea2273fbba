/*
 * Prints the second table, which sets another build's timing against this build's and against the
 * sleeps measured in the same run. PrintDeviceComparison walks the pauses, writing a median line
 * and, with enough samples, a p99 line for each, then adds one line for drift and one for idle
 * wake-ups. Each figure goes through Row as ready-made text, so one that was not measured reaches
 * it as "n/a". The difference column and the goals concern the other build alone; this build's
 * figures stand there for comparison.
 */
#include "bench/device_comparison.hpp"

#include <cstdio>
#include <string>

#include "bench/statistics.hpp"

namespace quorrin::bench {
namespace {

std::string Ms(double value, const char* format = "%.3f ms") {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string MsOrNone(const std::optional<double>& value) {
  return value ? Ms(*value) : "n/a";
}

// Three answers: nullopt means there was no goal or no measurement, and the bold no stands out
// once the Markdown is rendered.
const char* Met(std::optional<bool> met) {
  return !met ? "n/a" : *met ? "yes" : "**no**";
}

void Row(const std::string& figure, const std::string& this_build, const std::string& beside,
         const std::string& baseline, const std::string& difference, const char* goal,
         std::optional<bool> met) {
  std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", figure.c_str(), this_build.c_str(),
              beside.c_str(), baseline.c_str(), difference.c_str(), goal, Met(met));
}

}  // namespace

void PrintDeviceComparison(const DeviceComparison& c) {
  std::printf(
      "\nAnother build of the game (--beside) playing beside this one, same run, same "
      "baselines:\n\n");
  std::printf(
      "| Figure | This build | Beside | Baseline | Beside − baseline | Goal (beside) | Met |\n");
  std::printf("|---|---:|---:|---:|---:|---|---|\n");
  for (const PauseErrors& p : c.pauses) {
    const std::string label = p.what + " (" + std::to_string(p.this_ms.size()) + " + " +
                              std::to_string(p.beside_ms.size()) + " samples): ";
    const double base_median = Median(p.baseline_ms);
    const double median = Median(p.beside_ms);
    const std::string goal =
        p.median_within_ms ? "within " + Ms(*p.median_within_ms, "%.0f ms") + " of baseline" : "";
    std::optional<bool> met;
    // Stays nullopt without a goal or without samples. The limit is one-sided: with a baseline of
    // 0.060 ms and a goal of 1 ms, a median of 0.860 ms differs by +0.800 ms and passes, and so
    // does one below the baseline.
    if (p.median_within_ms && !p.beside_ms.empty()) {
      met = median - base_median <= *p.median_within_ms;
    }
    Row(label + "median error", Ms(Median(p.this_ms)), Ms(median), Ms(base_median),
        Ms(median - base_median, "%+.3f ms"), goal.c_str(), met);
    if (p.beside_ms.size() < 20) continue;  // a p99 of a few samples says nothing more
    const double base_p99 = Percentile(p.baseline_ms, 99);
    const double p99 = Percentile(p.beside_ms, 99);
    Row(label + "p99 error", Ms(Percentile(p.this_ms, 99)), Ms(p99), Ms(base_p99),
        Ms(p99 - base_p99, "%+.3f ms"), "", std::nullopt);
  }
  Row("Drift over round 20, level 9: last clear vs the round's ideal schedule",
      MsOrNone(c.this_drift_ms), MsOrNone(c.beside_drift_ms), Ms(c.baseline_drift_ms),
      c.beside_drift_ms ? Ms(*c.beside_drift_ms - c.baseline_drift_ms, "%+.3f ms") : "n/a",
      "under 2 ms", c.beside_drift_ms ? std::optional(*c.beside_drift_ms < 2.0) : std::nullopt);
  const auto wakeups = [](const std::optional<IdleWakeups>& idle) {
    if (!idle) return std::string("n/a");
    return Ms(idle->PerSecond(), "%.2f/s") + " (" + std::to_string(idle->wakeups) + ")";
  };
  // The label's span is the other build's, and 0 when its title pause was not measured.
  const double seconds = c.beside_title ? c.beside_title->seconds : 0;
  Row("Idle wake-ups, title pause (" + Ms(seconds, "%.2f s") + ")", wakeups(c.this_title),
      wakeups(c.beside_title), "0/s",
      c.beside_title ? Ms(c.beside_title->PerSecond(), "%+.2f/s") : "n/a", "under 5 per second",
      c.beside_title ? std::optional(c.beside_title->PerSecond() < 5.0) : std::nullopt);
}

}  // namespace quorrin::bench
