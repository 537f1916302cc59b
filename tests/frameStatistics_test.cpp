#include "app/figures/frameStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Figures worked out by hand; the percentiles interpolate between the closest
// ranks at h = (n - 1) p / 100.
struct Case {
  const char* pName;
  std::vector<double> frameMicrosecs;
  FrameStatistics expected;
};

std::vector<double> SlowTail() {
  // 200 frames: 197 of 10 ms and three stutters of 20, 30 and 50 ms.
  std::vector<double> times(197, 10000);
  times.insert(times.end(), {30000, 50000, 20000});
  return times;
}

const Case cases[] = {
    {"single frame", {1000}, {1, 0.001, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 0}},
    // Odd count, given unsorted: the median is the middle time.
    {"odd", {3000, 1000, 5000, 2000, 4000},
     {5, 0.015, 5 / 0.015, 3000, 1040, 1200, 4800, 4960, 200, 1000, 5000, std::sqrt(2e6)}},
    // Even count: the median lies halfway between the two middle times.
    {"even", {8000, 1000, 4000, 2000},
     {4, 0.015, 4 / 0.015, 3000, 1030, 1150, 7400, 7880, 125, 1000, 8000, std::sqrt(7.1875e6)}},
    // The 1 % low takes the two slowest frames of 200 (50 and 30 ms: 2 frames
    // in 80 ms); the 99th percentile lies between the 20 and 30 ms frames.
    {"stutters", SlowTail(),
     {200, 2.07, 200 / 2.07, 10000, 10000, 10000, 10000, 20100, 25, 10000, 50000,
      std::sqrt((197 * std::pow(350.0, 2) + std::pow(9650.0, 2) + std::pow(19650.0, 2) + std::pow(39650.0, 2)) /
                200)}},
};

TEST(FrameStatistics, MatchTheHandWorkedTable) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pName);
    const FrameStatistics s = ComputeFrameStatistics(c.frameMicrosecs);
    const FrameStatistics& e = c.expected;
    EXPECT_EQ(s.frames, e.frames);
    EXPECT_NEAR(s.seconds, e.seconds, 1e-12);
    EXPECT_NEAR(s.meanFps, e.meanFps, 1e-9);
    EXPECT_NEAR(s.medianMicrosecs, e.medianMicrosecs, 1e-9);
    EXPECT_NEAR(s.p1Microsecs, e.p1Microsecs, 1e-9);
    EXPECT_NEAR(s.p5Microsecs, e.p5Microsecs, 1e-9);
    EXPECT_NEAR(s.p95Microsecs, e.p95Microsecs, 1e-9);
    EXPECT_NEAR(s.p99Microsecs, e.p99Microsecs, 1e-9);
    EXPECT_NEAR(s.onePercentLowFps, e.onePercentLowFps, 1e-9);
    EXPECT_EQ(s.minMicrosecs, e.minMicrosecs);
    EXPECT_EQ(s.maxMicrosecs, e.maxMicrosecs);
    EXPECT_NEAR(s.stdDevMicrosecs, e.stdDevMicrosecs, 1e-6);
  }
}

TEST(FrameStatistics, OnePercentLowTakesOneFrameUpTo100Frames) {
  std::vector<double> times(100, 10000);
  times[42] = 40000;
  EXPECT_DOUBLE_EQ(ComputeFrameStatistics(times).onePercentLowFps, 25);
  times.push_back(20000);  // 101 frames: the two slowest, 60 ms together
  EXPECT_DOUBLE_EQ(ComputeFrameStatistics(times).onePercentLowFps, 2 / 0.06);
}

TEST(FrameStatistics, NoFramesGiveZeros) {
  const FrameStatistics s = ComputeFrameStatistics({});
  EXPECT_EQ(s.frames, 0u);
  EXPECT_EQ(s.seconds, 0);
  EXPECT_EQ(s.meanFps, 0);
}

TEST(Spread, IsTheSampleCoefficientOfVariation) {
  EXPECT_NEAR(SpreadPercent({10, 12, 14}), 100.0 * 2 / 12, 1e-12);
  EXPECT_EQ(SpreadPercent({5, 5}), 0);
  EXPECT_TRUE(std::isnan(SpreadPercent({5})));
  EXPECT_TRUE(std::isnan(SpreadPercent({})));
}

TEST(Score, IsTheGeometricMeanWithItsSpreadOverCommonRepeats) {
  EXPECT_NEAR(GeometricMean({2, 8}), 4, 1e-12);
  EXPECT_NEAR(GeometricMean({1, 10, 100}), 10, 1e-12);
  EXPECT_EQ(GeometricMean({3, 0}), 0);
  EXPECT_TRUE(std::isnan(GeometricMean({})));
  // Far beyond what a product of doubles could hold.
  EXPECT_NEAR(GeometricMean(std::vector<double>(400, 1e300)), 1e300, 1e290);

  // Repeat scores 2 (from 1 and 4) and 8 (from 4 and 16); the first load's
  // third repeat has no partner and is left out of the spread.
  const Score score = ComputeScore({2, 8}, {{1, 4, 9}, {4, 16}});
  EXPECT_NEAR(score.value, 4, 1e-12);
  EXPECT_EQ(score.repeatsCounted, 2u);
  EXPECT_NEAR(score.spreadPercent, 100.0 * std::sqrt(18.0) / 5, 1e-9);

  const Score once = ComputeScore({2, 8}, {{2}, {8}});
  EXPECT_EQ(once.repeatsCounted, 1u);
  EXPECT_TRUE(std::isnan(once.spreadPercent));
}

}  // namespace
