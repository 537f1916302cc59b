#pragma once

// What a run's frame times come to (app/figures/frameStatistics.h computes
// them).

#include <cstdint>

struct FrameStatistics {
  uint32_t frames;
  double seconds;  // the sum of the frame times
  double meanFps;  // frames / seconds
  double medianMicrosecs;
  double p1Microsecs;
  double p5Microsecs;
  double p95Microsecs;
  double p99Microsecs;
  double onePercentLowFps;
  double minMicrosecs;
  double maxMicrosecs;
  double stdDevMicrosecs;  // of all the frames measured, not an estimate for others: divided by n
};

// A list's score: the geometric mean of its loads' frame rates, so that each
// load weighs the same whether it runs at 5 or 500 frames per second. Its
// spread is that of the same mean taken per repeat, over the repeats that
// every load has.
struct Score {
  double value;
  double spreadPercent;  // not a number with fewer than two such repeats
  uint32_t repeatsCounted;
};
