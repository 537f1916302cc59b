/*
 * Reduces frame times in microseconds to rates, percentiles and scatter, and the rates of several
 * loads to one score. ComputeFrameStatistics sorts one copy of the times, and the percentiles, the
 * extremes and the rate of the slowest frames are read from it. ComputeScore takes a geometric
 * mean over the loads for its value, then the same mean repeat by repeat, whose scatter becomes
 * the spread. The functions share no state.
 */
#include "app/figures/frameStatistics.h"

#include <algorithm>
#include <cmath>

namespace {


double Sum(const std::vector<double>& values) {
  double sum = 0.0;
  for (double value : values) {
    sum += value;
  }
  return sum;
}

// Divides by n, as the frames are the whole population here, where SpreadPercent divides by n - 1.
// The values must not be empty.
double PopulationStdDev(const std::vector<double>& values, double mean) {
  double squares = 0.0;
  for (double value : values) {
    squares += (value - mean) * (value - mean);
  }
  return std::sqrt(squares / static_cast<double>(values.size()));
}

// Frames per second of the slowest 1 % of the frames, from times sorted in
// ascending order.
double OnePercentLowFps(const std::vector<double>& sorted) {
  // Rounds up: 100 frames give 1, 101 give 2 and 250 give 3.
  const size_t count = std::max<size_t>(1, (sorted.size() + 99) / 100);
  double slowestMicrosecs = 0.0;
  for (size_t i = sorted.size() - count; i < sorted.size(); ++i) {
    slowestMicrosecs += sorted[i];
  }
  return static_cast<double>(count) * 1e6 / slowestMicrosecs;
}

}  // namespace

double Percentile(const std::vector<double>& sortedValues, double percent) {
  const double rank = static_cast<double>(sortedValues.size() - 1) * percent / 100.0;
  const size_t below = static_cast<size_t>(std::floor(rank));
  // The last rank has no next value to step towards, so 100 per cent, or a single value, ends
  // here. Four values at 95 per cent go on: rank 2.85 is the third value plus 0.85 of the step to
  // the fourth.
  if (below + 1 >= sortedValues.size()) {
    return sortedValues.back();
  }
  const double fraction = rank - static_cast<double>(below);
  return sortedValues[below] + fraction * (sortedValues[below + 1] - sortedValues[below]);
}

FrameStatistics ComputeFrameStatistics(const std::vector<double>& frameMicrosecs) {
  FrameStatistics statistics = {};
  if (frameMicrosecs.empty()) {
    return statistics;
  }
  std::vector<double> sorted = frameMicrosecs;
  std::sort(sorted.begin(), sorted.end());
  const double totalMicrosecs = Sum(sorted);
  statistics.frames = static_cast<uint32_t>(sorted.size());
  statistics.seconds = totalMicrosecs / 1e6;
  // Frames over total time, not the mean of each frame's rate: 10 ms and 30 ms give 2 / 0.04 s =
  // 50 fps.
  statistics.meanFps = static_cast<double>(statistics.frames) / statistics.seconds;
  statistics.medianMicrosecs = Percentile(sorted, 50);
  statistics.p1Microsecs = Percentile(sorted, 1);
  statistics.p5Microsecs = Percentile(sorted, 5);
  statistics.p95Microsecs = Percentile(sorted, 95);
  statistics.p99Microsecs = Percentile(sorted, 99);
  statistics.onePercentLowFps = OnePercentLowFps(sorted);
  statistics.minMicrosecs = sorted.front();
  statistics.maxMicrosecs = sorted.back();
  statistics.stdDevMicrosecs = PopulationStdDev(sorted, totalMicrosecs / static_cast<double>(sorted.size()));
  return statistics;
}

double SpreadPercent(const std::vector<double>& values) {
  if (values.size() < 2) {
    return NAN;
  }
  const double mean = Sum(values) / static_cast<double>(values.size());
  double squares = 0.0;
  for (double value : values) {
    squares += (value - mean) * (value - mean);
  }
  // Rates of 90, 100 and 110 have squares of 200, so sqrt(200 / 2) / 100 gives 10 per cent.
  return 100.0 * std::sqrt(squares / static_cast<double>(values.size() - 1)) / mean;
}

double GeometricMean(const std::vector<double>& values) {
  if (values.empty()) {
    return NAN;
  }
  // A sum of logarithms neither overflows nor underflows as a product of many
  // frame rates could.
  double logSum = 0.0;
  for (double value : values) {
    if (value <= 0.0) {
      return 0.0;
    }
    logSum += std::log(value);
  }
  return std::exp(logSum / static_cast<double>(values.size()));
}

Score ComputeScore(const std::vector<double>& loadFps, const std::vector<std::vector<double>>& repeatFps) {
  Score score = {.value = GeometricMean(loadFps), .spreadPercent = NAN, .repeatsCounted = 0};
  // Only repeats that every load has can be scored: loads with 3 and 2 repeats give 2 scores, and
  // the third repeat is ignored.
  size_t commonRepeats = repeatFps.empty() ? 0 : repeatFps.front().size();
  for (const std::vector<double>& repeats : repeatFps) {
    commonRepeats = std::min(commonRepeats, repeats.size());
  }
  std::vector<double> repeatScores;
  for (size_t repeat = 0; repeat < commonRepeats; ++repeat) {
    std::vector<double> rates;
    for (const std::vector<double>& repeats : repeatFps) {
      rates.push_back(repeats[repeat]);
    }
    repeatScores.push_back(GeometricMean(rates));
  }
  score.spreadPercent = SpreadPercent(repeatScores);
  score.repeatsCounted = static_cast<uint32_t>(commonRepeats);
  return score;
}
