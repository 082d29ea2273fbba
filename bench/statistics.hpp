// The statistics the benchmark tables print.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quorrin::bench {

// Nearest-rank percentile.
inline double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Adding almost one before the cut to an integer rounds up: p 95 of 10 values gives 10.499999,
  // so rank 10.
  auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size()) + 0.999999);
  // For p 0 the rank would be 0 and the index below would wrap around.
  rank = std::clamp<std::size_t>(rank, 1, values.size());
  return values[rank - 1];
}

inline double Median(const std::vector<double>& values) {
  if (values.empty()) return 0;
  std::vector<double> v = values;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  // An even count averages the two middle values: 1, 2, 4, 9 gives 3.
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace quorrin::bench
