// The timing of another build of the game (the one before a change, say)
// beside this one's, both measured in the same run against the same
// baselines, as a second table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorrin::bench {

// A kind of pause on both devices: each one's time on screen minus its
// length, in ms, and the baseline's absolute-deadline sleeps of the same
// length (their overshoots).
struct PauseErrors {
  std::string what;  // "Digit on screen, level 9, 100 ms", say
  std::vector<double> this_ms;
  std::vector<double> beside_ms;
  std::vector<double> baseline_ms;
  // Goal for the other build's median against the baseline's, if any.
  std::optional<double> median_within_ms;
};

struct IdleWakeups {
  std::int64_t wakeups = 0;
  double seconds = 0;
  double PerSecond() const { return seconds > 0 ? static_cast<double>(wakeups) / seconds : 0; }
};

struct DeviceComparison {
  std::vector<PauseErrors> pauses;
  std::optional<double> this_drift_ms;
  std::optional<double> beside_drift_ms;
  double baseline_drift_ms = 0;
  // The title pause's wake-ups.
  std::optional<IdleWakeups> this_title;
  std::optional<IdleWakeups> beside_title;
};

void PrintDeviceComparison(const DeviceComparison& comparison);

}  // namespace quorrin::bench
