#pragma once
// Figures of repeated attempts: the median and the 99th percentile of what was measured, with the
// failed attempts counted beside them rather than dropped. With few attempts the 99th percentile
// is the slowest one.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace qx::bench {

class Samples {
 public:
  void add(double value) { values_.push_back(value); }
  void fail() { ++failures_; }
  int failures() const { return failures_; }
  size_t count() const { return values_.size(); }
  double median() const { return quantile(0.5); }
  double p99() const { return quantile(0.99); }
  // Nearest rank: the smallest value with at least q of the values at or below it.
  double quantile(double q) const {
    if (values_.empty()) return NAN;
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
  }

 private:
  std::vector<double> values_;
  int failures_ = 0;
};

}  // namespace qx::bench
