#include "math/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
