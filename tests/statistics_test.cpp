#include "math/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Student's t quantiles as printed in statistics tables (two-sided 95 % is
// the 97.5 % quantile), to the tables' ten digits.
TEST(StudentT, QuantilesMatchTheTables) {
  const struct {
    double probability;
    double degreesOfFreedom;
    double quantile;
  } table[] = {
      {0.975, 1, 12.7062047362}, {0.975, 2, 4.3026527297}, {0.975, 3, 3.1824463053}, {0.975, 4, 2.7764451052},
      {0.975, 5, 2.5705818366},  {0.975, 10, 2.2281388520}, {0.975, 30, 2.0422724563}, {0.975, 100, 1.9839715185},
      {0.95, 1, 6.3137515147},   {0.95, 10, 1.8124611228},  {0.995, 5, 4.0321429836},  {0.9995, 3, 12.9239786367},
      // Many degrees of freedom: the normal distribution's 1.959964.
      {0.975, 1e7, 1.9599642},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.degreesOfFreedom);
    EXPECT_NEAR(StudentTQuantile(row.probability, row.degreesOfFreedom), row.quantile, 1e-9 * row.quantile + 1e-7);
    EXPECT_NEAR(StudentTQuantile(1 - row.probability, row.degreesOfFreedom), -row.quantile,
                1e-9 * row.quantile + 1e-7);
  }
}

// One and two degrees of freedom have closed forms, for any probability;
// Welch's degrees of freedom are fractions, which lie between their
// neighbours.
TEST(StudentT, QuantilesMatchTheClosedFormsAndRiseBetweenWholeDegrees) {
  for (double p = 0.01; p < 1; p += 0.07) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(StudentTQuantile(p, 1), std::tan(M_PI * (p - 0.5)), 1e-9 * std::fabs(std::tan(M_PI * (p - 0.5))) + 1e-12);
    EXPECT_NEAR(StudentTQuantile(p, 2), (2 * p - 1) / std::sqrt(2 * p * (1 - p)), 1e-10);
    EXPECT_NEAR(StudentTDistribution(StudentTQuantile(p, 7.3), 7.3), p, 1e-12);
  }
  const double between = StudentTQuantile(0.975, 2.5);
  EXPECT_LT(between, StudentTQuantile(0.975, 2));
  EXPECT_GT(between, StudentTQuantile(0.975, 3));
  EXPECT_NEAR(StudentTQuantile(0.5, 4), 0, 1e-12);
  EXPECT_TRUE(std::isnan(StudentTQuantile(1, 4)));
  EXPECT_TRUE(std::isnan(StudentTQuantile(0.975, 0)));
}

TEST(Intervals, MeanAndWelchByHand) {
  // Mean 2, standard error sqrt(1 / 3), 2 degrees of freedom.
  const Interval mean = MeanInterval({1, 2, 3}, 0.95);
  EXPECT_DOUBLE_EQ(mean.estimate, 2);
  EXPECT_NEAR(mean.high - 2, 4.3026527297 / std::sqrt(3.0), 1e-9);
  EXPECT_FALSE(MeanInterval({5}, 0.95).known);

  // Equal variances and counts: 2 (n - 1) = 4 degrees of freedom.
  const Interval equal = WelchInterval({1, 2, 3}, {2, 3, 4}, 0.95);
  EXPECT_DOUBLE_EQ(equal.estimate, 1);
  EXPECT_NEAR(equal.degreesOfFreedom, 4, 1e-12);
  EXPECT_NEAR(equal.low, 1 - 2.7764451052 * std::sqrt(2.0 / 3.0), 1e-9);
  EXPECT_NEAR(equal.high, 1 + 2.7764451052 * std::sqrt(2.0 / 3.0), 1e-9);
  // One set does not vary: the other's n - 1 degrees of freedom.
  const Interval oneSided = WelchInterval({5, 5, 5}, {1, 2, 3, 4, 5}, 0.95);
  EXPECT_DOUBLE_EQ(oneSided.estimate, -2);
  EXPECT_NEAR(oneSided.degreesOfFreedom, 4, 1e-12);
  EXPECT_NEAR(oneSided.high, -2 + 2.7764451052 * std::sqrt(0.5), 1e-9);
  // Unequal variances: (1/3 + 4/3)^2 / ((1/3)^2 / 2 + (4/3)^2 / 2) = 50 / 17.
  EXPECT_NEAR(WelchInterval({1, 2, 3}, {4, 6, 8}, 0.95).degreesOfFreedom, 50.0 / 17.0, 1e-12);
  // Neither varies: the difference itself.
  const Interval steady = WelchInterval({2, 2}, {3, 3}, 0.95);
  EXPECT_TRUE(steady.known);
  EXPECT_EQ(steady.low, 1);
  EXPECT_EQ(steady.high, 1);
  EXPECT_FALSE(WelchInterval({1}, {2, 3}, 0.95).known);
}

TEST(LineFit, SlopeInterceptAndStandardError) {
  const LineFit exact = FitLine({0, 1, 2, 3}, {1, 3, 5, 7});
  EXPECT_TRUE(exact.known);
  EXPECT_DOUBLE_EQ(exact.slope, 2);
  EXPECT_DOUBLE_EQ(exact.intercept, 1);
  EXPECT_DOUBLE_EQ(exact.slopeStandardError, 0);
  // Residuals -0.5, 1, -0.5 on one degree of freedom, x spread 2.
  const LineFit noisy = FitLine({0, 1, 2}, {0, 2, 1});
  EXPECT_DOUBLE_EQ(noisy.slope, 0.5);
  EXPECT_DOUBLE_EQ(noisy.intercept, 0.5);
  EXPECT_NEAR(noisy.slopeStandardError, std::sqrt(0.75), 1e-12);
  const LineFit two = FitLine({0, 1}, {3, 1});
  EXPECT_DOUBLE_EQ(two.slope, -2);
  EXPECT_TRUE(std::isnan(two.slopeStandardError));
  EXPECT_FALSE(FitLine({1, 1}, {2, 3}).known);  // no spread of x
  EXPECT_FALSE(FitLine({1}, {2}).known);
  EXPECT_FALSE(FitLine({NAN, 1}, {2, 3}).known);  // times unknown
}

// Series of a known autocorrelation: the first-order autoregression
// x = phi x_before + e, e of unit variance, mean 0, started in its steady
// state. The normal values come from mt19937_64's bits by Box and Muller,
// not from std::normal_distribution, whose values each library chooses: the
// same seed gives the same series everywhere.
struct Autoregression {
  std::mt19937_64 bits;
  double phi;
  double last;

  Autoregression(uint64_t seed, double lagOne) : bits(seed), phi(lagOne), last(0) {
    last = Normal() / std::sqrt(1 - phi * phi);
  }
  double Uniform() {
    return (static_cast<double>(bits() >> 11) + 0.5) / 9007199254740992.0;
  }
  double Normal() {
    const double radius = std::sqrt(-2 * std::log(Uniform()));
    return radius * std::cos(2 * M_PI * Uniform());
  }
  std::vector<double> Series(size_t count) {
    std::vector<double> values;
    for (size_t i = 0; i < count; ++i) {
      last = phi * last + Normal();
      values.push_back(last);
    }
    return values;
  }
};

// The standard deviation of the mean of n values of the autoregression.
double MeanStandardDeviation(double phi, size_t count) {
  const double n = static_cast<double>(count);
  double sum = n;
  for (size_t lag = 1; lag < count; ++lag) {
    sum += 2 * (n - static_cast<double>(lag)) * std::pow(phi, static_cast<double>(lag));
  }
  return std::sqrt(sum / (1 - phi * phi)) / n;
}

bool HoldsOne(double low, double high) {
  return low <= 1 && high >= 1;
}

// The series are paired log ratios of two identical sides (the true ratio
// 1), their neighbours as correlated as a wandering frame rate makes them.
// The naive t on the same values is the paired t of adjacent slices.
TEST(SeriesInterval, CoversNearItsLevelOnCorrelatedSeriesWhereTheNaiveTDoesNot) {
  constexpr int SERIES = 2000;
  const struct {
    double phi;
    size_t count;
    double naiveAtMost;
    double widthAtMost;  // the mean half-width over the one a known variance would give
  } table[] = {
      {0.0, 90, 0.97, 1.25},   // white noise: both near 95 %, batch means hardly wider
      {0.5, 60, 0.80, 2.0},
      {0.8, 90, 0.60, 3.0},    // 90 pairs of 1 s slices of a wandering load
      {0.8, 180, 0.60, 2.5},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(testing::Message() << "lag-1 " << row.phi << ", " << row.count << " values");
    Autoregression series(20270101, row.phi);
    int batchCovers = 0;
    int naiveCovers = 0;
    double halfWidths = 0;
    for (int i = 0; i < SERIES; ++i) {
      const std::vector<double> logRatios = series.Series(row.count);
      const RatioInterval batch = SeriesRatioInterval(logRatios, 0.95);
      ASSERT_TRUE(batch.known);
      batchCovers += HoldsOne(batch.low, batch.high);
      halfWidths += std::log(batch.high / batch.low) / 2;
      const Interval naive = MeanInterval(logRatios, 0.95);
      naiveCovers += naive.low <= 0 && naive.high >= 0;
    }
    const double batchCoverage = batchCovers / static_cast<double>(SERIES);
    const double naiveCoverage = naiveCovers / static_cast<double>(SERIES);
    std::printf("lag-1 %.1f, %zu values: batch means cover %.1f %%, the naive paired t %.1f %%\n", row.phi,
                row.count, 100 * batchCoverage, 100 * naiveCoverage);
    EXPECT_GE(batchCoverage, 0.93);
    EXPECT_LE(batchCoverage, 0.97);
    EXPECT_LE(naiveCoverage, row.naiveAtMost);
    const double knownHalfWidth = 1.959964 * MeanStandardDeviation(row.phi, row.count);
    EXPECT_LE(halfWidths / SERIES / knownHalfWidth, row.widthAtMost);
  }
}

// Long series: the block length the correlation asks for, the degrees of
// freedom the blocks give.
TEST(SeriesInterval, BlocksAsLongAsTheCorrelationAsks) {
  const struct {
    double phi;
    uint32_t shortest;
    uint32_t longest;
  } table[] = {
      {0.0, MIN_BLOCK_LENGTH, MIN_BLOCK_LENGTH},
      {0.5, 7, 9},    // 8 at 0.5 exactly
      {0.8, 24, 31},  // 27 at 0.8 exactly
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.phi);
    const std::vector<double> values = Autoregression(7, row.phi).Series(4000);
    const RatioInterval interval = SeriesRatioInterval(values, 0.95);
    EXPECT_NEAR(interval.lagOneCorrelation, row.phi, 0.05);
    EXPECT_GE(interval.blockLength, row.shortest);
    EXPECT_LE(interval.blockLength, row.longest);
    EXPECT_EQ(interval.blocks, 4000 / interval.blockLength);
    EXPECT_EQ(interval.degreesOfFreedom, interval.blocks - 1.0);
    EXPECT_FALSE(interval.blocksCorrelated);
  }
}

TEST(SeriesInterval, ByHandAndAtTheEdges) {
  // Lag-1 correlation -0.44: blocks of the least length would do, but a
  // series of ten makes five blocks of two, means 2, 2, 1.5, 3, 3: their
  // variance 0.45, 4 degrees of freedom.
  const RatioInterval small = SeriesRatioInterval({1, 3, 1, 3, 1, 2, 4, 2, 4, 2}, 0.95);
  ASSERT_TRUE(small.known);
  EXPECT_NEAR(small.lagOneCorrelation, -5.29 / 12.1, 1e-12);
  EXPECT_EQ(small.blocks, 5u);
  EXPECT_EQ(small.blockLength, 2u);
  EXPECT_DOUBLE_EQ(small.degreesOfFreedom, 4);
  EXPECT_NEAR(small.ratio, std::exp(2.3), 1e-9);
  const double reach = 2.7764451052 * std::sqrt(0.45 / 5);
  EXPECT_NEAR(std::log(small.low), 2.3 - reach, 1e-9);
  EXPECT_NEAR(std::log(small.high), 2.3 + reach, 1e-9);
  EXPECT_FALSE(small.blocksCorrelated);

  // Two values: two blocks of one.
  const RatioInterval two = SeriesRatioInterval({0, 0.2}, 0.95);
  EXPECT_TRUE(two.known);
  EXPECT_EQ(two.blocks, 2u);
  EXPECT_DOUBLE_EQ(two.degreesOfFreedom, 1);
  EXPECT_FALSE(SeriesRatioInterval({0.1}, 0.95).known);
  EXPECT_FALSE(SeriesRatioInterval({}, 0.95).known);

  // A series that never varies: the ratio itself.
  const RatioInterval steady = SeriesRatioInterval(std::vector<double>(12, 0.2), 0.95);
  EXPECT_TRUE(steady.known);
  EXPECT_NEAR(steady.ratio, std::exp(0.2), 1e-12);
  EXPECT_EQ(steady.low, steady.ratio);
  EXPECT_EQ(steady.high, steady.ratio);
}

// Thirty values of a slow wander make five blocks of six, whose means still
// correlate: the interval says so, and is wider than the t of those five
// means alone would be.
TEST(SeriesInterval, TooShortForItsCorrelation) {
  std::vector<double> wander;
  for (int i = 0; i < 30; ++i) {
    wander.push_back(0.05 * std::sin(i / 4.0) + 0.01 * ((i * 7) % 3));
  }
  const RatioInterval interval = SeriesRatioInterval(wander, 0.95);
  ASSERT_TRUE(interval.known);
  EXPECT_GT(interval.lagOneCorrelation, 0.8);
  EXPECT_EQ(interval.blocks, MIN_BLOCKS);
  EXPECT_EQ(interval.blockLength, 6u);
  EXPECT_TRUE(interval.blocksCorrelated);
  std::vector<double> means;
  for (int block = 0; block < 5; ++block) {
    double sum = 0;
    for (int i = 0; i < 6; ++i) {
      sum += wander[block * 6 + i];
    }
    means.push_back(sum / 6);
  }
  const Interval blocksAlone = MeanInterval(means, 0.95);
  EXPECT_GT(std::log(interval.high / interval.low), 1.2 * (blocksAlone.high - blocksAlone.low));
}

TEST(TrialsInterval, TheTrialsMeansByHand) {
  // Means 0.2, 0.4 and 0.3; the empty trial is left out. Standard deviation
  // 0.1 over three trials, 2 degrees of freedom.
  const RatioInterval interval = TrialsRatioInterval({{0.1, 0.3}, {}, {0.4}, {0.0, 0.3, 0.6}}, 0.95);
  ASSERT_TRUE(interval.known);
  EXPECT_NEAR(interval.ratio, std::exp(0.3), 1e-12);
  const double reach = 4.3026527297 * 0.1 / std::sqrt(3.0);
  EXPECT_NEAR(std::log(interval.low), 0.3 - reach, 1e-9);
  EXPECT_NEAR(std::log(interval.high), 0.3 + reach, 1e-9);
  EXPECT_DOUBLE_EQ(interval.degreesOfFreedom, 2);
  EXPECT_EQ(interval.blocks, 3u);
  EXPECT_EQ(interval.blockLength, 0u);
  EXPECT_TRUE(std::isnan(interval.lagOneCorrelation));
  EXPECT_FALSE(TrialsRatioInterval({{0.1, 0.3}, {}}, 0.95).known);
  EXPECT_FALSE(TrialsRatioInterval({}, 0.95).known);
}

// Each trial's pair of processes runs at its own speed (an offset of the
// log ratio for the whole trial) besides wandering a little within itself:
// the slices of all trials joined in one series show only a mild lag-1
// correlation, so its blocks stay short and take the offsets for noise that
// averages out; the trials' own means hold them.
TEST(TrialsInterval, HoldsWhatProcessesDifferBy) {
  constexpr int RUNS = 2000;
  constexpr int TRIALS = 5;
  constexpr size_t PAIRS = 30;
  Autoregression within(31, 0.3);
  Autoregression offsets(32, 0.0);
  int trialsCover = 0;
  int joinedCover = 0;
  for (int run = 0; run < RUNS; ++run) {
    std::vector<std::vector<double>> trials;
    std::vector<double> joined;
    for (int trial = 0; trial < TRIALS; ++trial) {
      const double offset = 0.5 * offsets.Normal();
      trials.push_back(within.Series(PAIRS));
      for (double& value : trials.back()) {
        value += offset;
        joined.push_back(value);
      }
    }
    const RatioInterval acrossTrials = TrialsRatioInterval(trials, 0.95);
    trialsCover += HoldsOne(acrossTrials.low, acrossTrials.high);
    const RatioInterval series = SeriesRatioInterval(joined, 0.95);
    joinedCover += HoldsOne(series.low, series.high);
  }
  const double trialsCoverage = trialsCover / static_cast<double>(RUNS);
  const double joinedCoverage = joinedCover / static_cast<double>(RUNS);
  std::printf("five trials that differ: across trials cover %.1f %%, the joined series %.1f %%\n",
              100 * trialsCoverage, 100 * joinedCoverage);
  EXPECT_GE(trialsCoverage, 0.93);
  EXPECT_LE(trialsCoverage, 0.97);
  EXPECT_LE(joinedCoverage, 0.85);
}

}  // namespace
