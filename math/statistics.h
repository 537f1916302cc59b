#pragma once

// What a handful of repeated measurements can say: whether two sets of them
// differ (Welch's t interval), whether their mean differs from zero (Student's
// t interval), and how they trend over time (a least-squares line). The
// Student t distribution is computed here from the regularised incomplete
// beta function, so that intervals hold for any degrees of freedom, fractions
// included, as Welch's test gives them.

#include <vector>

// The probability that a Student t variable with the given degrees of freedom
// (more than 0) lies below t.
double StudentTDistribution(double t, double degreesOfFreedom);

// The t below which that probability (0 < probability < 1) lies: the
// quantile, accurate to about 1e-10.
double StudentTQuantile(double probability, double degreesOfFreedom);

// An interval around an estimate. Not known (all not a number) when the
// values cannot tell: too few of them.
struct Interval {
  double estimate;
  double low;
  double high;
  double degreesOfFreedom;
  bool known;
};

// The mean of the values and its two-sided confidence interval (0.95 for
// 95 %), from Student's t with n - 1 degrees of freedom. Needs two values.
Interval MeanInterval(const std::vector<double>& values, double confidence);

// The difference of the means, second minus first, with Welch's confidence
// interval: each set keeps its own variance, and the degrees of freedom are
// Welch and Satterthwaite's. Needs two values in each set. When neither set
// varies at all the interval is the difference itself.
Interval WelchInterval(const std::vector<double>& first, const std::vector<double>& second, double confidence);

// The least-squares line y = intercept + slope x. The slope's standard error
// needs three points (n - 2 degrees of freedom); the line needs two distinct x.
struct LineFit {
  double slope;
  double intercept;
  double slopeStandardError;  // not a number with fewer than three points
  bool known;
};

LineFit FitLine(const std::vector<double>& x, const std::vector<double>& y);
